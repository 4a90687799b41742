-- "friends:<uid>" "changed" {table} also for what friends do together, so an
-- open page of the other party reloads while their app runs: a contract, its
-- lines, signatures and day-off exceptions (both parties), a delay waiver
-- (asker and asked), and a habit's completion (the habit owner's friends).

create function public.announce_friends_data_change() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  row_now jsonb := to_jsonb(coalesce(new, old));
  parties uuid[];
  party uuid;
begin
  if tg_table_name = 'friend_contracts' then
    parties := array[(row_now ->> 'proposer_id')::uuid, (row_now ->> 'signer_id')::uuid];
  elsif tg_table_name in ('friend_contract_lines', 'friend_contract_signatures', 'friend_contract_exceptions') then
    select array[c.proposer_id, c.signer_id] into parties
      from public.friend_contracts c where c.id = (row_now ->> 'contract_id')::uuid;
  elsif tg_table_name = 'delay_waivers' then
    parties := array[(row_now ->> 'from_user_id')::uuid, (row_now ->> 'to_user_id')::uuid];
  elsif tg_table_name = 'habits' then
    select coalesce(array_agg(case when f.user_id = (row_now ->> 'user_id')::uuid then f.friend_id else f.user_id end),
                    '{}')
      into parties
      from public.friends f
     where f.user_id = (row_now ->> 'user_id')::uuid or f.friend_id = (row_now ->> 'user_id')::uuid;
  end if;
  foreach party in array coalesce(parties, '{}') loop
    continue when party is null;
    perform realtime.send(jsonb_build_object('table', tg_table_name), 'changed', 'friends:' || party::text, true);
  end loop;
  return null;
end $$;
revoke all on function public.announce_friends_data_change() from public;

create trigger announce_change after insert or update or delete on public.friend_contracts
  for each row execute function public.announce_friends_data_change();
create trigger announce_change after insert or update or delete on public.friend_contract_lines
  for each row execute function public.announce_friends_data_change();
create trigger announce_change after insert or update or delete on public.friend_contract_signatures
  for each row execute function public.announce_friends_data_change();
create trigger announce_change after insert or update or delete on public.friend_contract_exceptions
  for each row execute function public.announce_friends_data_change();
create trigger announce_change after insert or update or delete on public.delay_waivers
  for each row execute function public.announce_friends_data_change();
-- Only a completion: water, supplements and settings change habits all day.
create trigger announce_completion after update of is_completed_today, last_completed_date on public.habits
  for each row
  when (old.is_completed_today is distinct from new.is_completed_today
        or old.last_completed_date is distinct from new.last_completed_date)
  execute function public.announce_friends_data_change();
create trigger announce_completion_insert after insert on public.habits
  for each row when (new.is_completed_today)
  execute function public.announce_friends_data_change();
