-- What two friends rely on beyond who owns a row: asks, pokes and contracts go
-- between friends; a contract both parties hold stays as they signed it; a
-- day off keeps its monthly allowance; texts and batches have bounds; a wallet
-- stays; one friendship and one open request per pair; the signed-in
-- procedures answer only a signed-in caller.
-- Replaces policies and functions of 0002 and 0003 where a rule changes.

-- Helpers -----------------------------------------------------------------------

-- Whether a user is one of the caller's friends, either way round (never the caller).
create function public.is_my_friend(other uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select coalesce(other <> auth.uid() and exists (
    select 1 from public.friends f
     where (f.user_id = auth.uid() and f.friend_id = other)
        or (f.friend_id = auth.uid() and f.user_id = other)), false)
$$;

-- Whether both parties of a contract hold their signature: from then on it is live.
create function public.contract_is_signed(contract uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (
    select 1 from public.friend_contracts c
     where c.id = contract
       and exists (select 1 from public.friend_contract_signatures s
                    where s.contract_id = c.id and s.user_id = c.proposer_id and s.held_at is not null)
       and exists (select 1 from public.friend_contract_signatures s
                    where s.contract_id = c.id and s.user_id = c.signer_id and s.held_at is not null))
$$;

-- Whether a user is one of a contract's two parties.
create function public.contract_has_party(contract uuid, who uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.friend_contracts c
                  where c.id = contract and who in (c.proposer_id, c.signer_id))
$$;

-- Whether the statement comes through the API (the REST layer's roles), not from the backend itself.
create function public.from_the_api() returns boolean
language sql stable set search_path = '' as $$
  select coalesce(current_setting('role', true) in ('anon', 'authenticated'), false)
$$;

revoke all on function public.is_my_friend(uuid), public.contract_is_signed(uuid),
  public.contract_has_party(uuid, uuid), public.from_the_api() from public;
grant execute on function public.from_the_api() to anon, authenticated;
grant execute on function public.is_my_friend(uuid), public.contract_is_signed(uuid),
  public.contract_has_party(uuid, uuid) to authenticated;

-- Waivers: asked of a current friend, never of oneself -----------------------------

drop policy delay_waivers_insert on public.delay_waivers;
create policy delay_waivers_insert on public.delay_waivers for insert to authenticated
  with check (from_user_id = (select auth.uid()) and public.is_my_friend(to_user_id)
              and not approved and decided_at is null and seen_at is null);
-- An ask someone made of themselves before this rule is nobody's to answer.
drop policy delay_waivers_update on public.delay_waivers;
create policy delay_waivers_update on public.delay_waivers for update to authenticated
  using (to_user_id = (select auth.uid()) and from_user_id <> to_user_id)
  with check (to_user_id = (select auth.uid()) and from_user_id <> to_user_id);

-- Pokes between friends ----------------------------------------------------------

drop policy pokes_insert on public.pokes;
create policy pokes_insert on public.pokes for insert to authenticated
  with check (from_user_id = (select auth.uid()) and public.is_my_friend(to_user_id)
              and seen_at is null and pushed_at is null);

-- Contracts ------------------------------------------------------------------------
-- Proposed to a friend or to the house account. Once both parties hold it, its
-- head, lines and signatures neither change nor go. A withdrawal or a refusal
-- is final, and is possible only while the two are not both held.

drop policy friend_contracts_insert on public.friend_contracts;
create policy friend_contracts_insert on public.friend_contracts for insert to authenticated
  with check (proposer_id = (select auth.uid()) and withdrawn_at is null and declined_at is null
              and (signer_id = '00000000-0000-4000-8000-000000000001' or public.is_my_friend(signer_id)));
drop policy friend_contracts_update on public.friend_contracts;
create policy friend_contracts_update on public.friend_contracts for update to authenticated
  using ((select auth.uid()) in (proposer_id, signer_id) and withdrawn_at is null and declined_at is null
         and not public.contract_is_signed(id))
  with check ((select auth.uid()) in (proposer_id, signer_id)
              and (withdrawn_at is null or proposer_id = (select auth.uid()))
              and (declined_at is null or signer_id = (select auth.uid())));
drop policy friend_contracts_delete on public.friend_contracts;
create policy friend_contracts_delete on public.friend_contracts for delete to authenticated
  using (proposer_id = (select auth.uid()) and not public.contract_is_signed(id));

-- Lines are the proposer's, each on a party's habit.
drop policy friend_contract_lines_insert on public.friend_contract_lines;
create policy friend_contract_lines_insert on public.friend_contract_lines for insert to authenticated
  with check (public.is_contract_proposer(contract_id) and not public.contract_is_signed(contract_id)
              and (user_id is null or public.contract_has_party(contract_id, user_id)));
drop policy friend_contract_lines_delete on public.friend_contract_lines;
create policy friend_contract_lines_delete on public.friend_contract_lines for delete to authenticated
  using (public.is_contract_proposer(contract_id) and not public.contract_is_signed(contract_id));

-- The signer held other lines than these: a change of lines takes their hold back.
create function public.line_change_unholds_signer() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  contract uuid;
begin
  foreach contract in array case tg_op when 'INSERT' then array[new.contract_id]
                                       when 'DELETE' then array[old.contract_id]
                                       else array[old.contract_id, new.contract_id] end
  loop
    update public.friend_contract_signatures s set held_at = null
      from public.friend_contracts c
     where c.id = contract and s.contract_id = c.id and s.user_id = c.signer_id and s.held_at is not null;
  end loop;
  return null;
end $$;

create trigger line_change_unholds_signer after insert or update or delete on public.friend_contract_lines
  for each row execute function public.line_change_unholds_signer();

drop policy friend_contract_signatures_insert on public.friend_contract_signatures;
create policy friend_contract_signatures_insert on public.friend_contract_signatures for insert to authenticated
  with check (user_id = (select auth.uid()) and public.is_contract_party(contract_id)
              and not public.contract_is_signed(contract_id));
drop policy friend_contract_signatures_update on public.friend_contract_signatures;
create policy friend_contract_signatures_update on public.friend_contract_signatures for update to authenticated
  using (user_id = (select auth.uid()) and not public.contract_is_signed(contract_id))
  with check (user_id = (select auth.uid()));
drop policy friend_contract_signatures_delete on public.friend_contract_signatures;
create policy friend_contract_signatures_delete on public.friend_contract_signatures for delete to authenticated
  using (user_id = (select auth.uid()) and not public.contract_is_signed(contract_id));

-- Days off: 3 a calendar month per asker over all their contracts; pending and
-- approved asks count, refused ones do not. The lock serialises one asker's asks.
create function public.keep_day_off_allowance() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  perform pg_advisory_xact_lock(hashtextextended('day-off:' || new.asker_id::text, 0));
  if (select count(*) from public.friend_contract_exceptions e
       where e.asker_id = new.asker_id and (e.decided_at is null or e.approved)
         and left(e.day, 7) = left(new.day, 7)) > 3 then
    raise exception 'at most 3 days off a month' using errcode = '23514';
  end if;
  return null;
end $$;

create trigger day_off_allowance after insert on public.friend_contract_exceptions
  for each row execute function public.keep_day_off_allowance();

-- Friend requests and friendships: one of each per pair ---------------------------

create function public.pair_lock(a uuid, b uuid) returns void
language sql volatile set search_path = '' as $$
  select pg_advisory_xact_lock(hashtextextended('pair:' || least(a, b)::text || greatest(a, b)::text, 0))
$$;

create function public.friendships_between(a uuid, b uuid) returns bigint
language sql stable security definer set search_path = '' as $$
  select count(*) from public.friends f
   where (f.user_id = a and f.friend_id = b) or (f.user_id = b and f.friend_id = a)
$$;

-- A request through the API waits alone: none while another between the two
-- is open or they are friends.
create function public.one_request_per_pair() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if not public.from_the_api() then
    return null;
  end if;
  perform public.pair_lock(new.from_user, new.to_user);
  if (select count(*) from public.friend_requests r
       where (r.from_user = new.from_user and r.to_user = new.to_user)
          or (r.from_user = new.to_user and r.to_user = new.from_user)) > 1
     or public.friendships_between(new.from_user, new.to_user) > 0 then
    raise exception 'a request or a friendship between these two exists' using errcode = '23505';
  end if;
  return null;
end $$;

create trigger one_request_per_pair after insert on public.friend_requests
  for each row execute function public.one_request_per_pair();

create function public.one_friendship_per_pair() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  perform public.pair_lock(new.user_id, new.friend_id);
  if public.friendships_between(new.user_id, new.friend_id) > 1 then
    raise exception 'these two are friends already' using errcode = '23505';
  end if;
  return null;
end $$;

create trigger one_friendship_per_pair after insert on public.friends
  for each row execute function public.one_friendship_per_pair();

-- Accepting a request between two who are friends already (one sent before
-- this rule) removes the request and keeps the one friendship.
create or replace function public.accept_friend_request(request_id uuid)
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
  perform public.pair_lock(r.from_user, r.to_user);
  if public.friendships_between(r.from_user, r.to_user) = 0 then
    insert into public.friends (user_id, friend_id, user_username, friend_username)
    values (r.from_user, r.to_user, r.from_username, r.to_username);
  end if;
  delete from public.friend_requests where id = r.id;
end $$;

-- Wallets: never deleted by their owner, and the version is the backend's from the start.
drop policy wallets_own on public.wallets;
create policy wallets_read on public.wallets for select to authenticated
  using (user_id = (select auth.uid()));
create policy wallets_insert on public.wallets for insert to authenticated
  with check (user_id = (select auth.uid()));
create policy wallets_update on public.wallets for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

-- The app's new wallet is version 1.
create function public.first_wallet_version() returns trigger
language plpgsql set search_path = '' as $$
begin
  if not public.from_the_api() then
    return new;
  end if;
  new.sync_version := 1;
  new.updated_at := now();
  return new;
end $$;

create trigger wallet_first_version before insert on public.wallets
  for each row execute function public.first_wallet_version();

-- Bounds ---------------------------------------------------------------------------
-- Every text column: 10,000 characters unless named here. Checked on new and
-- changed rows only (not valid), so rows stored before stay.
do $$
declare
  c record;
  bound integer;
  named constant jsonb := '{
    "profiles.username": 320, "friend_requests.from_username": 320, "friend_requests.to_username": 320,
    "friends.user_username": 320, "friends.friend_username": 320, "friends.user_nickname": 200,
    "friends.friend_nickname": 200, "pokes.from_username": 320, "pokes.habit_id": 100, "pokes.habit_name": 2000,
    "pokes.message": 4000, "delay_waivers.from_username": 320, "delay_waivers.target": 600,
    "delay_waivers.subject": 1000, "delay_waivers.detail": 4000, "delay_waivers.lands_at": 64,
    "delay_waivers.message": 4000, "feedback_messages.user_email": 320,
    "friend_contracts.proposer_username": 320, "friend_contracts.period_start": 64,
    "friend_contracts.period_end": 64, "friend_contracts.time_zone": 100, "friend_contracts.message": 4000,
    "friend_contract_lines.habit_id": 100, "friend_contract_lines.habit_name": 1000,
    "friend_contract_lines.habit_goal": 1000, "friend_contract_lines.verification_method": 200,
    "friend_contract_exceptions.asker_username": 320, "friend_contract_exceptions.day": 64,
    "friend_contract_exceptions.reason": 4000}';
begin
  for c in select table_name, column_name from information_schema.columns
            where table_schema = 'public' and data_type = 'text'
              and table_name in (select tablename from pg_tables where schemaname = 'public')
  loop
    bound := coalesce((named ->> (c.table_name || '.' || c.column_name))::integer, 10000);
    execute format('alter table public.%I add constraint %I check (char_length(%I) <= %s) not valid',
                   c.table_name, left(c.table_name || '_' || c.column_name, 57) || '_bound', c.column_name, bound);
  end loop;
end $$;

-- Batches: no insert through the API larger than the app ever sends (one row; a contract's lines).
create function public.refuse_large_batch() returns trigger
language plpgsql set search_path = '' as $$
begin
  if public.from_the_api() and (select count(*) from added) > tg_argv[0]::integer then
    raise exception '% takes at most % rows at once', tg_table_name, tg_argv[0] using errcode = '23514';
  end if;
  return null;
end $$;

do $$
declare
  t record;
begin
  for t in select * from (values ('friend_requests', 1), ('pokes', 1), ('delay_waivers', 1),
                                 ('feedback_messages', 1), ('friend_contracts', 1), ('friend_contract_lines', 100),
                                 ('friend_contract_signatures', 1), ('friend_contract_exceptions', 1),
                                 ('wallets', 1)) b(name, most)
  loop
    execute format('create trigger batch_bound after insert on public.%I referencing new table as added '
                   'for each statement execute function public.refuse_large_batch(%L)', t.name, t.most);
  end loop;
end $$;

revoke all on function public.line_change_unholds_signer(), public.keep_day_off_allowance(),
  public.pair_lock(uuid, uuid), public.friendships_between(uuid, uuid), public.one_request_per_pair(), public.one_friendship_per_pair(),
  public.first_wallet_version(), public.refuse_large_batch() from public;

-- The signed-in procedures need the authenticated role: under the anonymous
-- key a token's sub is nobody's word. Only the look-up of one address is the
-- sign-in form's.
revoke execute on function public.find_users_by_emails(text[]), public.accept_friend_request(uuid),
  public.set_friend_nickname(uuid, text), public.may_see_filter_of(uuid), public.filter_status_history(uuid),
  public.filter_device_statuses(uuid), public.touch_app_presence(), public.my_friend_ids(),
  public.is_contract_party(uuid), public.is_contract_proposer(uuid) from anon;
