-- The remote procedures the app calls. Each checks its caller itself; those
-- that must cross a row rule are security definer with an empty search_path.

-- The one profile with that e-mail, public columns only. The sign-in form asks
-- it with the anonymous key, to tell a wrong password from a missing account.
create function public.find_user_by_email(lookup_email text)
returns table (id uuid, username text)
language plpgsql stable security definer set search_path = '' as $$
begin
  if lookup_email is null or length(lookup_email) > 320 then
    raise exception 'lookup_email must be an e-mail address' using errcode = '22023';
  end if;
  return query
    select p.id, p.username from auth.users u join public.profiles p on p.id = u.id
     where lower(u.email) = lower(lookup_email)
     limit 1;
end $$;

create function public.find_users_by_emails(lookup_emails text[])
returns table (id uuid, username text)
language plpgsql stable security definer set search_path = '' as $$
begin
  if auth.uid() is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if lookup_emails is null or cardinality(lookup_emails) > 1000
     or exists (select 1 from unnest(lookup_emails) e where e is null or length(e) > 320) then
    raise exception 'lookup_emails must be at most 1000 e-mail addresses' using errcode = '22023';
  end if;
  return query
    select p.id, p.username from auth.users u join public.profiles p on p.id = u.id
     where lower(u.email) in (select lower(e) from unnest(lookup_emails) e);
end $$;

-- Only the request's recipient accepts it: the request becomes a friendship.
create function public.accept_friend_request(request_id uuid)
returns void
language plpgsql security definer set search_path = '' as $$
declare
  r public.friend_requests;
begin
  select * into r from public.friend_requests
   where id = request_id and to_user = auth.uid()
   for update;
  if not found then
    raise exception 'request not found' using errcode = 'P0001';
  end if;
  insert into public.friends (user_id, friend_id, user_username, friend_username)
  values (r.from_user, r.to_user, r.from_username, r.to_username);
  delete from public.friend_requests where id = r.id;
end $$;

-- The caller names their friend: the nickname on the caller's side of the row.
create function public.set_friend_nickname(friendship_id uuid, nickname text)
returns void
language plpgsql security definer set search_path = '' as $$
declare
  me constant uuid := auth.uid();
begin
  if length(nickname) > 200 then
    raise exception 'nickname is too long' using errcode = '22001';
  end if;
  update public.friends
     set friend_nickname = case when user_id = me then nickname else friend_nickname end,
         user_nickname = case when friend_id = me and user_id <> me then nickname else user_nickname end
   where id = friendship_id and me in (user_id, friend_id);
  if not found then
    raise exception 'friendship not found' using errcode = 'P0001';
  end if;
end $$;

-- Whether the caller may see a user's filter: the user or a friend of theirs
-- (never for a null user or caller).
create function public.may_see_filter_of(target_user uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select coalesce(auth.uid() = target_user or exists (
    select 1 from public.friends f
     where (f.user_id = auth.uid() and f.friend_id = target_user)
        or (f.friend_id = auth.uid() and f.user_id = target_user)), false)
$$;

create function public.filter_event_is_on(kind text) returns boolean
language sql immutable set search_path = '' as $$
  select kind in ('tunnelStarted', 'heartbeat', 'configEnabledAttestation', 'learnModeStarted', 'learnModeEnded')
$$;

-- A user's on/off history: the backend's own rows, then every uploaded event in time order.
create function public.filter_status_history(target_user uuid)
returns table (device_id text, platform text, at timestamptz, is_on boolean, reason text)
language plpgsql stable security definer set search_path = '' as $$
begin
  if not public.may_see_filter_of(target_user) then
    raise exception 'only the user and their friends see their filter' using errcode = '42501';
  end if;
  return query
    select * from (
      select h.device_id, h.platform, h.at, h.is_on, h.reason
        from public.filter_status_history h where h.user_id = target_user
      union all
      select e.device_id, e.platform, coalesce(e.client_at, e.created_at),
             public.filter_event_is_on(e.kind), e.stop_reason
        from public.filter_uptime_events e where e.user_id = target_user
    ) rows;
end $$;

-- A user's devices: the backend's own rows, then each enrolled device that has reported.
create function public.filter_device_statuses(target_user uuid)
returns table (device_id text, platform text, is_on boolean, signed_out boolean, last_off_at timestamptz,
               last_event_at timestamptz, enrolled_at timestamptz, retired_at timestamptz, name text)
language plpgsql stable security definer set search_path = '' as $$
begin
  if not public.may_see_filter_of(target_user) then
    raise exception 'only the user and their friends see their filter' using errcode = '42501';
  end if;
  return query
    select s.device_id, s.platform, s.is_on, s.signed_out, s.last_off_at, s.last_event_at, s.enrolled_at,
           s.retired_at, s.name
      from public.filter_device_statuses s where s.user_id = target_user
    union all
    select d.device_id, d.platform,
           (select public.filter_event_is_on(e.kind) from public.filter_uptime_events e
             where e.user_id = d.user_id and e.device_id = d.device_id
             order by coalesce(e.client_at, e.created_at) desc limit 1),
           d.unenrolled_at is not null,
           (select max(coalesce(e.client_at, e.created_at)) from public.filter_uptime_events e
             where e.user_id = d.user_id and e.device_id = d.device_id and not public.filter_event_is_on(e.kind)),
           (select max(coalesce(e.client_at, e.created_at)) from public.filter_uptime_events e
             where e.user_id = d.user_id and e.device_id = d.device_id),
           d.created_at, d.retired_at, d.name
      from public.filter_devices d
     where d.user_id = target_user
       and not exists (select 1 from public.filter_device_statuses s
                        where s.user_id = target_user and s.device_id = d.device_id)
       and exists (select 1 from public.filter_uptime_events e
                    where e.user_id = d.user_id and e.device_id = d.device_id);
end $$;

-- Stamps the caller's presence; the only way the table is written.
create function public.touch_app_presence()
returns void
language plpgsql security definer set search_path = '' as $$
begin
  if auth.uid() is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  insert into public.app_presence (user_id, last_seen_at) values (auth.uid(), now())
  on conflict (user_id) do update set last_seen_at = excluded.last_seen_at;
end $$;

revoke all on function public.find_user_by_email(text), public.find_users_by_emails(text[]),
  public.accept_friend_request(uuid), public.set_friend_nickname(uuid, text), public.may_see_filter_of(uuid),
  public.filter_status_history(uuid), public.filter_device_statuses(uuid), public.touch_app_presence(),
  public.filter_event_is_on(text)
  from public;
grant execute on function public.find_user_by_email(text), public.find_users_by_emails(text[]),
  public.accept_friend_request(uuid), public.set_friend_nickname(uuid, text), public.may_see_filter_of(uuid),
  public.filter_status_history(uuid), public.filter_device_statuses(uuid), public.touch_app_presence(),
  public.filter_event_is_on(text)
  to anon, authenticated;
