-- Who may read and write which rows: the caller is auth.uid(), from the
-- request's token. Nothing of one user reaches another unless a policy here
-- says so. Column grants limit what an update may set.

-- The caller's friends, either way round. Security definer so that a policy
-- on "friends" itself does not recurse; it answers only for the caller.
create function public.my_friend_ids() returns setof uuid
language sql stable security definer set search_path = '' as $$
  select f.friend_id from public.friends f where f.user_id = auth.uid()
  union
  select f.user_id from public.friends f where f.friend_id = auth.uid()
$$;

create function public.is_contract_party(contract uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.friend_contracts c
                  where c.id = contract and auth.uid() in (c.proposer_id, c.signer_id))
$$;

create function public.is_contract_proposer(contract uuid) returns boolean
language sql stable security definer set search_path = '' as $$
  select exists (select 1 from public.friend_contracts c where c.id = contract and c.proposer_id = auth.uid())
$$;

revoke all on function public.my_friend_ids(), public.is_contract_party(uuid), public.is_contract_proposer(uuid)
  from public;
grant execute on function public.my_friend_ids(), public.is_contract_party(uuid), public.is_contract_proposer(uuid)
  to anon, authenticated;

-- Row security on every table: the API's roles reach the tables, the policies
-- below decide which rows; columns an update may not set are not granted.
do $$
declare t text;
begin
  foreach t in array array['profiles', 'friends', 'friend_requests', 'habits', 'user_habits', 'verification_records',
    'day_reports', 'habit_entries', 'daily_habit_logs', 'activity_hours', 'device_days', 'app_presence', 'pokes',
    'delay_waivers', 'feedback_messages', 'friend_contracts', 'friend_contract_lines', 'friend_contract_signatures',
    'friend_contract_exceptions', 'habit_stakes', 'wallets', 'carrots_transactions', 'filter_configs',
    'filter_devices', 'filter_device_statuses', 'filter_status_history', 'filter_subscriptions',
    'filter_traffic_blocks', 'filter_uptime_events', 'filter_catalog']
  loop
    execute format('revoke all on public.%I from anon, authenticated', t);
    execute format('grant select, insert, update, delete on public.%I to anon, authenticated', t);
    execute format('alter table public.%I enable row level security', t);
    execute format('grant all on public.%I to service_role', t);
  end loop;
end $$;


-- Columns an update may set, where not every one may be.
revoke update on public.profiles from anon, authenticated;
grant update (username) on public.profiles to anon, authenticated;
revoke update on public.friend_requests from anon, authenticated;
grant update (seen_at) on public.friend_requests to anon, authenticated;
revoke update on public.wallets from anon, authenticated;
grant update (balance_cents) on public.wallets to anon, authenticated;
revoke update on public.pokes from anon, authenticated;
grant update (seen_at) on public.pokes to anon, authenticated;
revoke update on public.delay_waivers from anon, authenticated;
grant update (decided_at, approved, seen_at) on public.delay_waivers to anon, authenticated;
revoke update on public.feedback_messages from anon, authenticated;
grant update (seen_at) on public.feedback_messages to anon, authenticated;
revoke update on public.friend_contracts from anon, authenticated;
grant update (withdrawn_at, declined_at) on public.friend_contracts to anon, authenticated;
revoke update on public.friend_contract_exceptions from anon, authenticated;
grant update (decided_at, approved) on public.friend_contract_exceptions to anon, authenticated;

-- Profiles: every signed-in user sees names; a user renames only themselves.
create policy profiles_read on public.profiles for select to authenticated using (true);
create policy profiles_insert on public.profiles for insert to authenticated
  with check (id = (select auth.uid()) and not coalesce(is_dev, false));
create policy profiles_update on public.profiles for update to authenticated
  using (id = (select auth.uid())) with check (id = (select auth.uid()));

-- Friendships come only from an accepted request (accept_friend_request), so no
-- policy lets a row in or change one; either friend reads or ends one, and
-- nicknames go through set_friend_nickname.
create policy friends_read on public.friends for select to authenticated
  using ((select auth.uid()) in (user_id, friend_id));
create policy friends_delete on public.friends for delete to authenticated
  using ((select auth.uid()) in (user_id, friend_id));

-- Requests: sent in the caller's name; either party reads, marks seen or removes one.
create policy friend_requests_read on public.friend_requests for select to authenticated
  using ((select auth.uid()) in (from_user, to_user));
create policy friend_requests_insert on public.friend_requests for insert to authenticated
  with check (from_user = (select auth.uid()));
create policy friend_requests_update on public.friend_requests for update to authenticated
  using ((select auth.uid()) in (from_user, to_user)) with check ((select auth.uid()) in (from_user, to_user));
create policy friend_requests_delete on public.friend_requests for delete to authenticated
  using ((select auth.uid()) in (from_user, to_user));

-- Rows friends share: the owner writes, the owner and their friends read.
do $$
declare t text;
begin
  foreach t in array array['habits', 'verification_records', 'day_reports', 'device_days'] loop
    -- A friendship either way round; the caller sees their own friendships, so
    -- the planner joins them in rather than calling a function per row.
    execute format('create policy %I on public.%I for select to authenticated using '
                   '(user_id = (select auth.uid()) '
                   'or exists (select 1 from public.friends f where f.user_id = (select auth.uid()) and f.friend_id = %I.user_id) '
                   'or exists (select 1 from public.friends f where f.friend_id = (select auth.uid()) and f.user_id = %I.user_id))',
                   t || '_read', t, t, t);
    execute format('create policy %I on public.%I for insert to authenticated with check (user_id = (select auth.uid()))',
                   t || '_insert', t);
    execute format('create policy %I on public.%I for update to authenticated using (user_id = (select auth.uid())) '
                   'with check (user_id = (select auth.uid()))', t || '_update', t);
    execute format('create policy %I on public.%I for delete to authenticated using (user_id = (select auth.uid()))',
                   t || '_delete', t);
  end loop;
  -- Rows only their owner reads and writes.
  foreach t in array array['habit_entries', 'user_habits', 'daily_habit_logs', 'filter_devices', 'filter_uptime_events',
    'filter_configs', 'filter_subscriptions', 'filter_traffic_blocks', 'activity_hours'] loop
    execute format('create policy %I on public.%I for all to authenticated using (user_id = (select auth.uid())) '
                   'with check (user_id = (select auth.uid()))', t || '_own', t);
  end loop;
  -- The backend's own rows: the owner reads them, nobody writes them through the API.
  foreach t in array array['habit_stakes', 'filter_status_history', 'filter_device_statuses'] loop
    execute format('create policy %I on public.%I for select to authenticated using (user_id = (select auth.uid()))',
                   t || '_read', t);
  end loop;
end $$;

-- Presence: written only by touch_app_presence; the user and their friends read it.
create policy app_presence_read on public.app_presence for select to authenticated
  using (user_id = (select auth.uid()) or user_id in (select public.my_friend_ids()));

-- Wallets: the owner's; an update sets only the balance (the version is the backend's).
create policy wallets_own on public.wallets for all to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

-- Bookings are written once and never changed.
create policy carrots_transactions_read on public.carrots_transactions for select to authenticated
  using (user_id = (select auth.uid()));
create policy carrots_transactions_insert on public.carrots_transactions for insert to authenticated
  with check (user_id = (select auth.uid()));

-- Pokes: sent in the caller's name, unseen and unpushed; only the recipient marks one seen.
create policy pokes_read on public.pokes for select to authenticated
  using ((select auth.uid()) in (from_user_id, to_user_id));
create policy pokes_insert on public.pokes for insert to authenticated
  with check (from_user_id = (select auth.uid()) and seen_at is null and pushed_at is null);
create policy pokes_update on public.pokes for update to authenticated
  using (to_user_id = (select auth.uid())) with check (to_user_id = (select auth.uid()));

-- Waivers: an approved row is the asked friend's word, because nobody else can write it.
create policy delay_waivers_read on public.delay_waivers for select to authenticated
  using ((select auth.uid()) in (from_user_id, to_user_id));
create policy delay_waivers_insert on public.delay_waivers for insert to authenticated
  with check (from_user_id = (select auth.uid()) and not approved and decided_at is null and seen_at is null);
create policy delay_waivers_update on public.delay_waivers for update to authenticated
  using (to_user_id = (select auth.uid())) with check (to_user_id = (select auth.uid()));
create policy delay_waivers_delete on public.delay_waivers for delete to authenticated
  using (from_user_id = (select auth.uid()) and decided_at is null);

-- Feedback: the user's own conversation; replies are written outside the app; nothing is deleted.
create policy feedback_read on public.feedback_messages for select to authenticated
  using (user_id = (select auth.uid()));
create policy feedback_insert on public.feedback_messages for insert to authenticated
  with check (user_id = (select auth.uid()) and not from_developer);
create policy feedback_update on public.feedback_messages for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

-- Contracts: only the two parties read; the proposer writes and withdraws, the signer declines.
create policy friend_contracts_read on public.friend_contracts for select to authenticated
  using ((select auth.uid()) in (proposer_id, signer_id));
create policy friend_contracts_insert on public.friend_contracts for insert to authenticated
  with check (proposer_id = (select auth.uid()) and withdrawn_at is null and declined_at is null);
create policy friend_contracts_update on public.friend_contracts for update to authenticated
  using ((select auth.uid()) in (proposer_id, signer_id)
         and (withdrawn_at is null or proposer_id = (select auth.uid()))
         and (declined_at is null or signer_id = (select auth.uid())))
  with check ((select auth.uid()) in (proposer_id, signer_id)
              and (withdrawn_at is null or proposer_id = (select auth.uid()))
              and (declined_at is null or signer_id = (select auth.uid())));
create policy friend_contracts_delete on public.friend_contracts for delete to authenticated
  using (proposer_id = (select auth.uid()));

create policy friend_contract_lines_read on public.friend_contract_lines for select to authenticated
  using (public.is_contract_party(contract_id));
create policy friend_contract_lines_insert on public.friend_contract_lines for insert to authenticated
  with check (public.is_contract_proposer(contract_id));
create policy friend_contract_lines_delete on public.friend_contract_lines for delete to authenticated
  using (public.is_contract_proposer(contract_id));

create policy friend_contract_signatures_read on public.friend_contract_signatures for select to authenticated
  using (public.is_contract_party(contract_id));
create policy friend_contract_signatures_insert on public.friend_contract_signatures for insert to authenticated
  with check (user_id = (select auth.uid()) and public.is_contract_party(contract_id));
create policy friend_contract_signatures_update on public.friend_contract_signatures for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy friend_contract_signatures_delete on public.friend_contract_signatures for delete to authenticated
  using (user_id = (select auth.uid()));

create policy friend_contract_exceptions_read on public.friend_contract_exceptions for select to authenticated
  using (public.is_contract_party(contract_id));
create policy friend_contract_exceptions_insert on public.friend_contract_exceptions for insert to authenticated
  with check (asker_id = (select auth.uid()) and public.is_contract_party(contract_id)
              and decided_at is null and not approved);
create policy friend_contract_exceptions_update on public.friend_contract_exceptions for update to authenticated
  using (answerer_id = (select auth.uid()) and asker_id <> (select auth.uid()))
  with check (answerer_id = (select auth.uid()) and asker_id <> (select auth.uid()));

-- The catalogue is public: the app reads it with the anonymous key.
create policy filter_catalog_read on public.filter_catalog for select to anon, authenticated using (true);
