-- Names compared as a reader sees them, what a removed friendship leaves
-- pending, rules that hold when two writers meet at any isolation level, and
-- the helpers the rules call out of the API's reach.

-- Helpers out of the API's reach ----------------------------------------------------
-- The REST layer serves every function of the public schema the API's roles
-- may run, so the helpers the rules call were procedures anyone could call (a
-- stranger learnt who signed any contract). They move to private, which only
-- the rules reach: each keeps its body and grants, every policy and function
-- that names one is rewritten to name its copy, and the public one goes.
grant usage on schema private to anon;
do $$
declare
  helper text;
  helpers constant text[] := array['contract_is_signed', 'contract_has_party', 'shares_with_me', 'is_my_friend',
    'my_friend_ids', 'is_contract_party', 'is_contract_proposer', 'may_see_filter_of', 'filter_event_is_on',
    'filter_channel_owner', 'from_the_api', 'habit_is_recorded'];
  f record;
  pol record;
  role text;
  definition text;
  qual text;
  checked text;
begin
  perform set_config('search_path', '', true);
  for f in select pr.oid, pr.proname, pr.oid::regprocedure::text as signature from pg_proc pr
            where pr.pronamespace = 'public'::regnamespace and pr.proname = any (helpers) loop
    definition := pg_get_functiondef(f.oid);
    execute replace(definition, 'FUNCTION public.' || f.proname || '(', 'FUNCTION private.' || f.proname || '(');
    execute format('revoke all on function %s from public', replace(f.signature, 'public.', 'private.'));
    foreach role in array array['anon', 'authenticated', 'service_role'] loop
      if has_function_privilege(role, f.oid, 'execute') then
        execute format('grant execute on function %s to %I', replace(f.signature, 'public.', 'private.'), role);
      end if;
    end loop;
  end loop;
  for pol in select * from pg_policies where schemaname in ('public', 'realtime') loop
    qual := pol.qual;
    checked := pol.with_check;
    foreach helper in array helpers loop
      qual := replace(qual, 'public.' || helper || '(', 'private.' || helper || '(');
      checked := replace(checked, 'public.' || helper || '(', 'private.' || helper || '(');
    end loop;
    if qual is distinct from pol.qual or checked is distinct from pol.with_check then
      execute format('alter policy %I on %I.%I', pol.policyname, pol.schemaname, pol.tablename)
              || coalesce(' using (' || qual || ')', '') || coalesce(' with check (' || checked || ')', '');
    end if;
  end loop;
  for f in select pr.oid from pg_proc pr
            where pr.pronamespace in ('public'::regnamespace, 'private'::regnamespace) and pr.prokind = 'f' loop
    definition := pg_get_functiondef(f.oid);
    qual := definition;
    foreach helper in array helpers loop
      qual := replace(qual, 'public.' || helper || '(', 'private.' || helper || '(');
    end loop;
    if qual <> definition then
      execute qual;
    end if;
  end loop;
  for f in select pr.oid::regprocedure::text as signature from pg_proc pr
            where pr.pronamespace = 'public'::regnamespace and pr.proname = any (helpers) loop
    execute format('drop function %s', f.signature);
  end loop;
end $$;

-- Names ----------------------------------------------------------------------------
-- A name as a reader compares it: compatibility forms folded (a full-width or
-- small at sign is "@"), format characters and every kind of space gone, case
-- folded. The local backend keeps the same list of characters.
create or replace function private.name_key(candidate text) returns text
language sql immutable set search_path = '' as $$
  select lower(regexp_replace(normalize(coalesce(candidate, ''), nfkc),
    '[\u0009-\u000d\u0020\u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000'
    '\u00ad\u0600-\u0605\u061c\u06dd\u070f\u0890\u0891\u08e2\u180e\u200b-\u200f\u202a-\u202e\u2060-\u2064'
    '\u2066-\u206f\ufeff\ufff9-\ufffb\U000110bd\U000110cd\U00013430-\U0001343f\U0001bca0-\U0001bca3'
    '\U0001d173-\U0001d17a\U000e0001\U000e0020-\U000e007f]', '', 'g') collate "und-x-icu")
$$;

-- Latin letters with Cyrillic or Greek ones among them: a look-alike of a Latin name.
create or replace function private.mixes_scripts(candidate text) returns boolean
language sql immutable set search_path = '' as $$
  select normalize(coalesce(candidate, ''), nfkc) ~ '[A-Za-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u024f\u1e00-\u1eff]'
     and normalize(coalesce(candidate, ''), nfkc) ~ '[\u0370-\u03ff\u1f00-\u1fff\u0400-\u052f\u1c80-\u1c8f\u2de0-\u2dff\ua640-\ua69f]'
$$;
revoke all on function private.name_key(text), private.mixes_scripts(text) from public;

create or replace function public.is_reserved_username(candidate text, owner uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  with k as (select private.name_key(candidate) as name)
  select k.name = 'vantry'
      or private.mixes_scripts(candidate)
      or exists (select 1 from public.profiles p
                  where p.id = '00000000-0000-4000-8000-000000000001' and p.id <> owner
                    and private.name_key(p.username) = k.name)
      or exists (select 1 from auth.users u where u.id <> owner and private.name_key(u.email) = k.name)
      -- An address names its account: one not yet signed up is not taken ahead of it.
      or (position('@' in k.name) > 0
          and not exists (select 1 from auth.users u where u.id = owner and private.name_key(u.email) = k.name))
    from k
$$;
revoke all on function public.is_reserved_username(text, uuid) from public;

-- A removed friendship ends what was pending between the two ----------------------
-- An undecided waiver ask is answered "not now" (the friend can no longer let
-- it through); a proposal neither has both held is withdrawn when its proposer
-- ended the friendship, declined otherwise. What both hold stays.
create or replace function private.end_pending_of_former_friends() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  a uuid := old.user_id;
  b uuid := old.friend_id;
begin
  if public.friendships_between(a, b) > 0 then
    return null;
  end if;
  update public.delay_waivers w set decided_at = now(), approved = false
   where w.decided_at is null and w.from_user_id <> w.to_user_id
     and ((w.from_user_id = a and w.to_user_id = b) or (w.from_user_id = b and w.to_user_id = a));
  update public.friend_contracts c
     set withdrawn_at = case when c.proposer_id = auth.uid() then now() end,
         declined_at = case when c.proposer_id = auth.uid() then null else now() end
   where c.withdrawn_at is null and c.declined_at is null and not private.contract_is_signed(c.id)
     and ((c.proposer_id = a and c.signer_id = b) or (c.proposer_id = b and c.signer_id = a));
  return null;
end $$;
revoke all on function private.end_pending_of_former_friends() from public;

-- Only a current friend answers an ask: a former one's answer would release a
-- change once the two are friends again.
drop policy if exists delay_waivers_update on public.delay_waivers;
create policy delay_waivers_update on public.delay_waivers for update to authenticated
  using (to_user_id = (select auth.uid()) and from_user_id <> to_user_id and private.is_my_friend(from_user_id))
  with check (to_user_id = (select auth.uid()) and from_user_id <> to_user_id);

drop trigger if exists end_pending_of_former_friends on public.friends;
create trigger end_pending_of_former_friends after delete on public.friends
  for each row execute function private.end_pending_of_former_friends();

-- Turns: rules that count rows hold when two writers meet ------------------------
-- A lock alone lets a second writer under REPEATABLE READ count with a
-- snapshot from before the first one's commit. Each writer of a counted set
-- changes its row here first: under READ COMMITTED the second waits and then
-- counts what the first stored; under REPEATABLE READ and SERIALIZABLE it is
-- refused (40001) and tries again with a fresh snapshot.
create table if not exists private.turns (
  key text primary key,
  taken bigint not null default 0
);
alter table private.turns enable row level security;
revoke all on private.turns from public;

create or replace function private.take_turn(turn text) returns void
language sql volatile security definer set search_path = '' as $$
  insert into private.turns as t (key) values (turn) on conflict (key) do update set taken = t.taken + 1
$$;
revoke all on function private.take_turn(text) from public;

create or replace function public.pair_lock(a uuid, b uuid) returns void
language sql volatile set search_path = '' as $$
  select private.take_turn('pair:' || least(a, b)::text || greatest(a, b)::text)
$$;
revoke all on function public.pair_lock(uuid, uuid) from public;

create or replace function public.keep_day_off_allowance() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  perform private.take_turn('day-off:' || new.asker_id::text);
  if (select count(*) from public.friend_contract_exceptions e
       where e.asker_id = new.asker_id and (e.decided_at is null or e.approved)
         and left(e.day, 7) = left(new.day, 7)) > 3 then
    raise exception 'at most 3 days off a month' using errcode = '23514';
  end if;
  return null;
end $$;
