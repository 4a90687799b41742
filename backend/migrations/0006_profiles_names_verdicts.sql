-- Who reads a profile, where the names copied onto rows come from, which
-- verified days only a grading verdict can give, the index the app's list of
-- its own day-off asks reads through, and the rules on friends' shared rows
-- over a kept set of each user's friends.

-- Profiles ----------------------------------------------------------------------

-- Whether the caller and another user share something: the user themselves, a
-- friendship, a request, a contract, a poke or a waiver between the two.
-- Security definer, so that it reads those tables whatever their own rules.
create or replace function public.shares_with_me(other uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select coalesce(other = auth.uid()
    or exists (select 1 from public.friends f
                where (f.user_id = auth.uid() and f.friend_id = other) or (f.friend_id = auth.uid() and f.user_id = other))
    or exists (select 1 from public.friend_requests r
                where (r.from_user = auth.uid() and r.to_user = other) or (r.to_user = auth.uid() and r.from_user = other))
    or exists (select 1 from public.friend_contracts c
                where (c.proposer_id = auth.uid() and c.signer_id = other)
                   or (c.signer_id = auth.uid() and c.proposer_id = other))
    or exists (select 1 from public.pokes p
                where (p.from_user_id = auth.uid() and p.to_user_id = other)
                   or (p.to_user_id = auth.uid() and p.from_user_id = other))
    or exists (select 1 from public.delay_waivers w
                where (w.from_user_id = auth.uid() and w.to_user_id = other)
                   or (w.to_user_id = auth.uid() and w.from_user_id = other)), false)
$$;
revoke all on function public.shares_with_me(uuid) from public;
grant execute on function public.shares_with_me(uuid) to authenticated;

-- A profile names its user by their address: only those who share something
-- with them read it; anyone else finds one person by an exact address through
-- find_user_by_email.
drop policy if exists profiles_read on public.profiles;
create policy profiles_read on public.profiles for select to authenticated
  using (public.shares_with_me(id));

-- A name that is someone else's: the house account's (as the app shows it, or
-- its profile's), another account's address, or any address but the owner's.
create or replace function public.is_reserved_username(candidate text, owner uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select lower(btrim(candidate)) = 'vantry'
      or exists (select 1 from public.profiles p
                  where p.id = '00000000-0000-4000-8000-000000000001' and p.id <> owner
                    and lower(btrim(p.username)) = lower(btrim(candidate)))
      or exists (select 1 from auth.users u where u.id <> owner and lower(u.email) = lower(btrim(candidate)))
      -- An address names its account: one not yet signed up is not taken ahead of it.
      or (position('@' in candidate) > 0
          and not exists (select 1 from auth.users u where u.id = owner and lower(u.email) = lower(btrim(candidate))))
$$;
revoke all on function public.is_reserved_username(text, uuid) from public;

-- Friends see a profile's name on every row it is copied to: it may not be
-- another account's address or the house account's name.
create or replace function public.keep_username_own() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if new.username is null or (tg_op = 'UPDATE' and new.username is not distinct from old.username) then
    return new;
  end if;
  if public.is_reserved_username(new.username, new.id) then
    raise exception 'that name belongs to another account' using errcode = '42501';
  end if;
  return new;
end $$;

drop trigger if exists username_own on public.profiles;
create trigger username_own before insert or update of username on public.profiles
  for each row execute function public.keep_username_own();

-- Copied names ------------------------------------------------------------------

-- A user's name as their profile gives it, whoever may read the profile.
create or replace function public.profile_name(who uuid) returns text
language sql stable security definer set search_path = '' as $$
  select p.username from public.profiles p where p.id = who
$$;
revoke all on function public.profile_name(uuid) from public;

-- Every name a row carries of its parties is theirs, whatever the writer sent.
create or replace function public.copy_profile_names() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  case tg_table_name
    when 'friend_requests' then
      new.from_username := public.profile_name(new.from_user);
      new.to_username := public.profile_name(new.to_user);
    when 'friends' then
      new.user_username := public.profile_name(new.user_id);
      new.friend_username := public.profile_name(new.friend_id);
    when 'pokes', 'delay_waivers' then
      new.from_username := public.profile_name(new.from_user_id);
    when 'friend_contracts' then
      new.proposer_username := public.profile_name(new.proposer_id);
    when 'friend_contract_exceptions' then
      new.asker_username := public.profile_name(new.asker_id);
    when 'feedback_messages' then
      new.user_email := (select u.email from auth.users u where u.id = new.user_id);
  end case;
  return new;
end $$;

do $$
declare t text;
begin
  foreach t in array array['friend_requests', 'friends', 'pokes', 'delay_waivers', 'friend_contracts',
                           'friend_contract_exceptions', 'feedback_messages'] loop
    execute format('drop trigger if exists copied_names on public.%I', t);
    execute format('create trigger copied_names before insert on public.%I '
                   'for each row execute function public.copy_profile_names()', t);
  end loop;
end $$;

-- Grading verdicts --------------------------------------------------------------

-- Each verdict verify-images gave, as it gave it; only the backend writes here.
create table if not exists public.grading_verdicts (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users(id) on delete cascade,
  candidates jsonb not null,          -- the request's candidates as sent: [{habitId,name,description}]
  verdict jsonb not null,             -- the model's reply object {activity, confidence, evidence, frames_with_evidence, reasoning}
  matched_habit_id text,              -- the candidate habitId the verdict's activity names (matched as the app maps it), null for none
  graded_at timestamptz not null default now()
);
create index if not exists grading_verdicts_by_user_habit
  on public.grading_verdicts (user_id, matched_habit_id, graded_at);

alter table public.grading_verdicts enable row level security;
-- As the backend's other rows: the API's roles reach the table, and with no
-- policy but reading their own, no insert, change or delete of theirs lands.
revoke all on public.grading_verdicts from anon, authenticated;
grant select, insert, update, delete on public.grading_verdicts to anon, authenticated;
grant all on public.grading_verdicts to service_role;
drop policy if exists grading_verdicts_read on public.grading_verdicts;
create policy grading_verdicts_read on public.grading_verdicts for select to authenticated
  using (user_id = (select auth.uid()));

-- Whether a habit's evidence is a recording: the app reads a kind it does not
-- know, or none, as a recording too.
create or replace function public.habit_is_recorded(kind text) returns boolean
language sql immutable set search_path = '' as $$
  select coalesce(kind, '') not in ('stepCount', 'water', 'protein', 'location', 'health', 'screenTime', 'manual',
                                    'activity', 'journal')
$$;
revoke all on function public.habit_is_recorded(text) from public;
grant execute on function public.habit_is_recorded(text) to anon, authenticated;

-- A day of a recorded habit counts as done only when verify-images passed a
-- recording of it for that user: graded from 36 hours before the record's
-- moment (any time zone's day) to four days after it (a recording graded
-- late). Rows verified before this rule keep their day when uploaded again.
-- Run with the caller's rights: the caller reads their own habits and verdicts.
create or replace function public.verified_only_on_evidence() returns trigger
language plpgsql set search_path = '' as $$
begin
  if not coalesce(new.is_verified, false) or current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  -- An upload's insert meets the stored row before its update does.
  if (tg_op = 'UPDATE' and old.is_verified and old.habit_id is not distinct from new.habit_id
      and abs(extract(epoch from new."timestamp" - old."timestamp")) < 86400)
     or (tg_op = 'INSERT' and exists (
       select 1 from public.verification_records r
        where r.id = new.id and r.user_id = new.user_id and r.is_verified
          and r.habit_id is not distinct from new.habit_id
          and abs(extract(epoch from new."timestamp" - r."timestamp")) < 86400)) then
    return new;
  end if;
  if not exists (select 1 from public.habits h
                  where h.id = new.habit_id and h.user_id = new.user_id
                    and public.habit_is_recorded(h.verification_method_type)) then
    return new;
  end if;
  if exists (select 1 from public.grading_verdicts v
              where v.user_id = new.user_id and lower(v.matched_habit_id) = lower(new.habit_id::text)
                and v.graded_at >= new."timestamp" - interval '36 hours'
                and v.graded_at <= new."timestamp" + interval '4 days') then
    return new;
  end if;
  raise exception 'a recorded habit is verified only by a passing grade of its recording' using errcode = '42501';
end $$;

drop trigger if exists verified_on_evidence on public.verification_records;
create trigger verified_on_evidence before insert or update on public.verification_records
  for each row execute function public.verified_only_on_evidence();

-- Indexes -----------------------------------------------------------------------

-- The app's own day-off asks, newest day first (fetchMyExceptions).
create index if not exists friend_contract_exceptions_by_asker
  on public.friend_contract_exceptions (asker_id, day desc);

-- Friends' shared rows -------------------------------------------------------------

-- Each user's friends, either way round, kept as one row beside "friends" so
-- that the rules on a friend's shared rows read it with one probe: a
-- friend's read then pays neither a scan of every friendship per request
-- nor the friendships' own rules on top of its own. Only the trigger below
-- writes it; no API role reaches it but through the view after it.
create schema if not exists private;
revoke all on schema private from public;
grant usage on schema private to authenticated;

create table if not exists private.friend_sets (
  user_id uuid primary key,
  friends uuid[] not null default '{}'
);
alter table private.friend_sets enable row level security;
revoke all on private.friend_sets from public;

create or replace function private.refresh_friend_sets() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  who uuid;
begin
  foreach who in array array[new.user_id, new.friend_id, old.user_id, old.friend_id] loop
    continue when who is null;
    insert into private.friend_sets (user_id, friends)
    values (who, array(select f.friend_id from public.friends f where f.user_id = who
                       union
                       select f.user_id from public.friends f where f.friend_id = who))
    on conflict (user_id) do update set friends = excluded.friends;
  end loop;
  return null;
end $$;
revoke all on function private.refresh_friend_sets() from public;

drop trigger if exists friend_sets on public.friends;
create trigger friend_sets after insert or update or delete on public.friends
  for each row execute function private.refresh_friend_sets();

insert into private.friend_sets (user_id, friends)
select who, array_agg(distinct other)
  from (select f.user_id as who, f.friend_id as other from public.friends f
        union all
        select f.friend_id, f.user_id from public.friends f) pairs
 group by who
on conflict (user_id) do update set friends = excluded.friends;

-- The caller's friends: read with the view owner's rights, and only the caller's.
create or replace view private.my_friend_set as
  select s.friends from private.friend_sets s where s.user_id = (select auth.uid());
revoke all on private.my_friend_set from public;
grant select on private.my_friend_set to authenticated;

do $$
declare t text;
begin
  foreach t in array array['habits', 'verification_records', 'day_reports', 'device_days'] loop
    execute format('drop policy if exists %I on public.%I', t || '_read', t);
    execute format('create policy %I on public.%I for select to authenticated using '
                   '(user_id = (select auth.uid()) '
                   'or user_id = any (coalesce((select m.friends from private.my_friend_set m), ''{}'')))',
                   t || '_read', t);
  end loop;
end $$;
