-- A deleted habit reaches its owner's friends on "friends:<uid>" as its
-- completion does (0007's announce_friends_data_change), so a friend's open
-- Friends page drops it without a reload.
create trigger announce_deletion after delete on public.habits
  for each row execute function public.announce_friends_data_change();
