-- Broadcasts the app listens for, sent through the host's realtime.send, and
-- who may join each channel (policies on realtime.messages):
--   "friends:<uid>"  "changed" {table}  requests, friendships and pokes; that user only
--   "filter:<owner>" "status"           a device or event of the owner; the owner and friends
--   "catalog"        "updated"          a new filter catalogue; anyone signed in

create function public.announce_friends_change() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  row_now jsonb := to_jsonb(coalesce(new, old));
  party text;
begin
  foreach party in array case tg_table_name
      when 'friend_requests' then array[row_now ->> 'from_user', row_now ->> 'to_user']
      when 'friends' then array[row_now ->> 'user_id', row_now ->> 'friend_id']
      else array[row_now ->> 'to_user_id'] end
  loop
    perform realtime.send(jsonb_build_object('table', tg_table_name), 'changed', 'friends:' || party, true);
  end loop;
  return null;
end $$;

create trigger announce_change after insert or update or delete on public.friend_requests
  for each row execute function public.announce_friends_change();
create trigger announce_change after insert or update or delete on public.friends
  for each row execute function public.announce_friends_change();
create trigger announce_poke after insert on public.pokes
  for each row execute function public.announce_friends_change();

create function public.announce_filter_status() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  row_now jsonb := to_jsonb(coalesce(new, old));
begin
  perform realtime.send(jsonb_build_object('device_id', row_now ->> 'device_id'), 'status',
                        'filter:' || (row_now ->> 'user_id'), true);
  return null;
end $$;

create trigger announce_status after insert or update or delete on public.filter_uptime_events
  for each row execute function public.announce_filter_status();
create trigger announce_status after insert or update or delete on public.filter_devices
  for each row execute function public.announce_filter_status();
create trigger announce_status after insert or update or delete on public.filter_status_history
  for each row execute function public.announce_filter_status();
create trigger announce_status after insert or update or delete on public.filter_device_statuses
  for each row execute function public.announce_filter_status();

create function public.announce_catalog() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  perform realtime.send(jsonb_build_object('version', new.version), 'updated', 'catalog', true);
  return null;
end $$;

create trigger announce_catalog after insert or update on public.filter_catalog
  for each row execute function public.announce_catalog();

-- A filter channel's owner, or null for a topic that names no user.
create function public.filter_channel_owner(topic text) returns uuid
language plpgsql immutable set search_path = '' as $$
begin
  if topic !~* '^filter:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return null;
  end if;
  return substr(topic, 8)::uuid;
end $$;
revoke all on function public.filter_channel_owner(text) from public;
grant execute on function public.filter_channel_owner(text) to anon, authenticated;

alter table realtime.messages enable row level security;
create policy vantry_channels on realtime.messages for select to authenticated
  using (extension = 'broadcast' and (
    realtime.topic() = 'friends:' || (select auth.uid())::text
    or realtime.topic() = 'catalog'
    or coalesce(public.may_see_filter_of(public.filter_channel_owner(realtime.topic())), false)));
