-- A new habit reaches its owner's friends on "friends:<uid>" as its deletion
-- does (0011), done or not: 0007 told them only of one added already done, so
-- a friend's open Friends page showed it only after a refresh.
create trigger announce_addition after insert on public.habits
  for each row when (new.is_completed_today is not true)
  execute function public.announce_friends_data_change();
