-- The backend's own behaviours: triggers, procedures and broadcasts, each
-- tried as the users the app would be.
begin;
select plan(35);

create function pg_temp.act_as(who uuid) returns void language sql as $$
  select set_config('request.jwt.claims', jsonb_build_object('sub', who, 'role', 'authenticated')::text, true);
  select set_config('role', 'authenticated', true);
$$;
create function pg_temp.act_as_admin() returns void language sql as $$
  select set_config('role', 'none', true);
  select set_config('request.jwt.claims', '', true);
$$;
create function pg_temp.sent(wanted_topic text, wanted_event text) returns bigint language sql as $$
  select count(*) from realtime.messages where topic = wanted_topic and event = wanted_event
$$;

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'Ann@vantry.test'),
  ('22222222-2222-4222-8222-222222222222', 'bo@vantry.test'),
  ('33333333-3333-4333-8333-333333333333', 'cy@vantry.test'),
  ('00000000-0000-4000-8000-000000000001', 'house@vantry.test');

-- Sign-up.
select is((select username from public.profiles where id = '11111111-1111-4111-8111-111111111111'),
          'Ann@vantry.test', 'signing up makes the profile, named by the e-mail');

-- Friend requests and friendships, with their broadcasts.
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
insert into public.friend_requests (id, from_user, to_user, from_username, to_username)
values ('a0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
        '22222222-2222-4222-8222-222222222222', 'Ann@vantry.test', 'bo@vantry.test');
select pg_temp.act_as_admin();
select is(pg_temp.sent('friends:22222222-2222-4222-8222-222222222222', 'changed'), 1::bigint,
          'a request is announced to its recipient');
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'changed'), 1::bigint,
          'and to its sender');
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
select throws_ok($$select public.accept_friend_request('a0000000-0000-4000-8000-000000000001')$$, 'P0001',
                 'request not found', 'the sender cannot accept their own request');
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
select lives_ok($$select public.accept_friend_request('a0000000-0000-4000-8000-000000000001')$$,
                'the recipient accepts');
select pg_temp.act_as_admin();
select is((select count(*) from public.friend_requests), 0::bigint, 'the accepted request is gone');
select is((select user_id::text || ' ' || friend_id::text from public.friends),
          '11111111-1111-4111-8111-111111111111 22222222-2222-4222-8222-222222222222',
          'and the sender and recipient are friends');
select ok(exists (select 1 from realtime.messages where topic = 'friends:11111111-1111-4111-8111-111111111111'
                   and payload = '{"table": "friends"}'), 'the friendship is announced by its table');
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
select public.set_friend_nickname((select id from public.friends), 'Annie');
select pg_temp.act_as_admin();
select is((select user_nickname || '/' || coalesce(friend_nickname, '-') from public.friends), 'Annie/-',
          'a nickname lands on the caller''s side');
select pg_temp.act_as('33333333-3333-4333-8333-333333333333');
select throws_ok($$select public.set_friend_nickname((select id from public.friends limit 1), 'x')$$, 'P0001',
                 'friendship not found', 'a stranger names nobody''s friend');

-- Pokes.
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
insert into public.pokes (from_user_id, to_user_id, message)
values ('22222222-2222-4222-8222-222222222222', '11111111-1111-4111-8111-111111111111', 'Go!');
select pg_temp.act_as_admin();
select is((select payload from realtime.messages where topic = 'friends:11111111-1111-4111-8111-111111111111'
            order by id desc limit 1), '{"table": "pokes"}'::jsonb, 'a poke is announced to its recipient');

-- Presence, only through its procedure.
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
select throws_ok($$insert into public.app_presence (user_id) values ('11111111-1111-4111-8111-111111111111')$$,
                 '42501', null, 'nobody writes presence directly');
select lives_ok($$select public.touch_app_presence()$$, 'the procedure stamps the caller');
select lives_ok($$select public.touch_app_presence()$$, 'again');
select pg_temp.act_as_admin();
select is((select count(*) from public.app_presence), 1::bigint, 'one row per user');

-- Wallets.
insert into public.wallets (id, user_id, balance_cents)
values ('a0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', 100);
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
update public.wallets set balance_cents = 90 where sync_version = 0;
update public.wallets set balance_cents = 80 where sync_version = 0;
select pg_temp.act_as_admin();
select is((select balance_cents || ' v' || sync_version from public.wallets), '90 v1',
          'each change bumps the version, so one on a stale version matches nothing');
select throws_ok($$insert into public.carrots_transactions (id, user_id, amount_cents)
                   values ('a0000000-0000-4000-8000-000000000003', '11111111-1111-4111-8111-111111111111', 1),
                          ('a0000000-0000-4000-8000-000000000003', '11111111-1111-4111-8111-111111111111', 1)$$,
                 '23505', null, 'a booking id is written once');

-- Contracts with the house and with a friend.
insert into public.friend_contracts (id, proposer_id, signer_id) values
  ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', '00000000-0000-4000-8000-000000000001'),
  ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222');
insert into public.friend_contract_lines (contract_id, habit_name) values ('c0000000-0000-4000-8000-000000000001', 'Walk'),
  ('c0000000-0000-4000-8000-000000000002', 'Read');
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
insert into public.friend_contract_signatures (contract_id, user_id, signed_at)
values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', now());
insert into public.friend_contract_signatures (contract_id, user_id, signed_at)
values ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', now());
select is((select count(*) from public.friend_contract_signatures), 2::bigint,
          'the house does not countersign a signature not yet held');
update public.friend_contract_signatures set held_at = now();
select is((select count(*) from public.friend_contract_signatures where user_id = '00000000-0000-4000-8000-000000000001'
              and held_at is not null and contract_id = 'c0000000-0000-4000-8000-000000000001'), 1::bigint,
          'the house countersigns a held signature on a contract with it');
select is((select count(*) from public.friend_contract_signatures
            where contract_id = 'c0000000-0000-4000-8000-000000000002'), 1::bigint,
          'and nothing on a contract with a friend');
select throws_ok($$insert into public.friend_contract_signatures (contract_id, user_id)
                   values ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111')$$,
                 '23505', null, 'one signature per contract and user');
insert into public.friend_contract_exceptions (contract_id, asker_id, answerer_id, day)
values ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111',
        '11111111-1111-4111-8111-111111111111', '2026-03-10');
select is((select answerer_id::text from public.friend_contract_exceptions),
          '22222222-2222-4222-8222-222222222222', 'the backend names the party that did not ask as the answerer');
update public.friend_contract_exceptions set approved = true;
select is((select approved from public.friend_contract_exceptions), false,
          'the asker cannot approve their own day off');
delete from public.friend_contracts where id = 'c0000000-0000-4000-8000-000000000002';
select pg_temp.act_as_admin();
select is((select count(*) from public.friend_contract_lines where contract_id = 'c0000000-0000-4000-8000-000000000002')
          + (select count(*) from public.friend_contract_signatures
              where contract_id = 'c0000000-0000-4000-8000-000000000002')
          + (select count(*) from public.friend_contract_exceptions), 0::bigint,
          'deleting a contract deletes its lines, signatures and exceptions');

-- Feedback is never deleted.
insert into public.feedback_messages (user_id, body) values ('11111111-1111-4111-8111-111111111111', 'Hi');
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
delete from public.feedback_messages;
select pg_temp.act_as_admin();
select is((select count(*) from public.feedback_messages), 1::bigint, 'a user cannot delete feedback');

-- The filter procedures and their broadcast.
insert into public.filter_devices (user_id, device_id, platform, name, created_at)
values ('11111111-1111-4111-8111-111111111111', 'dev-1', 'linux', 'Laptop', '2026-03-01T08:00:00Z'),
       ('11111111-1111-4111-8111-111111111111', 'dev-2', 'linux', 'Silent', '2026-03-01T08:00:00Z');
insert into public.filter_uptime_events (user_id, device_id, platform, kind, stop_reason, client_at) values
  ('11111111-1111-4111-8111-111111111111', 'dev-1', 'linux', 'tunnelStarted', null, '2026-03-05T08:00:00Z'),
  ('11111111-1111-4111-8111-111111111111', 'dev-1', 'linux', 'tunnelStopped', 'failOpen', '2026-03-05T09:00:00Z');
select is(pg_temp.sent('filter:11111111-1111-4111-8111-111111111111', 'status'), 4::bigint,
          'every device and event is announced on its owner''s filter channel');
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
select results_eq($$select device_id, is_on, reason from public.filter_status_history('11111111-1111-4111-8111-111111111111')
                    order by at$$,
                  $$values ('dev-1', true, null::text), ('dev-1', false, 'failOpen')$$,
                  'a friend reads the history, events as on/off rows');
select results_eq($$select device_id, is_on, last_off_at, last_event_at, name
                      from public.filter_device_statuses('11111111-1111-4111-8111-111111111111')$$,
                  $$values ('dev-1', false, '2026-03-05T09:00:00Z'::timestamptz, '2026-03-05T09:00:00Z'::timestamptz,
                            'Laptop')$$,
                  'and the statuses of the devices that have reported');
select pg_temp.act_as('33333333-3333-4333-8333-333333333333');
select throws_ok($$select * from public.filter_status_history('11111111-1111-4111-8111-111111111111')$$, '42501', null,
                 'a stranger reads no history');
select throws_ok($$select * from public.filter_device_statuses('11111111-1111-4111-8111-111111111111')$$, '42501', null,
                 'nor statuses');

-- Look-ups reveal one profile's public columns, never an e-mail not asked for.
select results_eq($$select id::text, username from public.find_user_by_email('ANN@vantry.test')$$,
                  $$values ('11111111-1111-4111-8111-111111111111', 'Ann@vantry.test')$$,
                  'an e-mail finds its profile, whatever its case');
select is((select count(*) from public.find_users_by_emails(array['bo@vantry.test', 'nobody@vantry.test'])),
          1::bigint, 'only the profiles asked for');
select throws_ok($$select * from public.find_user_by_email(repeat('a', 1048576))$$, '22023', null,
                 'a 1 MB e-mail is refused');

-- The catalogue.
select pg_temp.act_as_admin();
insert into public.filter_catalog (version, catalog) values (7, '{}');
select is((select payload from realtime.messages where topic = 'catalog' and event = 'updated'),
          '{"version": 7}'::jsonb, 'a new catalogue is announced');
select set_config('role', 'anon', true);
select is((select count(*) from public.filter_catalog), 1::bigint, 'and read with the anonymous key');
select pg_temp.act_as_admin();

select * from finish();
rollback;
