-- What the contract, waiver and friend tables promise beyond row counts: what
-- a change of lines does to a hold, a signed contract left as signed, the
-- day-off allowance, texts and batches past their bounds, one friendship per
-- pair, a wallet's first version, and the anonymous role with a sub in its claims.
begin;
select plan(34);

create function pg_temp.held(contract uuid, who uuid) returns boolean language sql as $$
  select held_at is not null from public.friend_contract_signatures where contract_id = contract and user_id = who
$$;

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'ann@vantry.test'),
  ('22222222-2222-4222-8222-222222222222', 'bo@vantry.test'),
  ('33333333-3333-4333-8333-333333333333', 'cy@vantry.test');
insert into public.friends (user_id, friend_id)
values ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222');
insert into public.friend_contracts (id, proposer_id, signer_id, period_start, period_end)
values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
        '22222222-2222-4222-8222-222222222222', '2026-03-01', '2026-03-31');
insert into public.friend_contract_lines (id, contract_id, user_id, habit_name, rate_cents)
values ('d0000000-0000-4000-8000-000000000001', 'c0000000-0000-4000-8000-000000000001',
        '11111111-1111-4111-8111-111111111111', 'Walk', 100);

-- Before both hold it: a change of lines takes the signer's hold back.
select access_test.act_as('22222222-2222-4222-8222-222222222222');
insert into public.friend_contract_signatures (contract_id, user_id, signed_at, held_at)
values ('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222', now(), now());
select access_test.act_as('11111111-1111-4111-8111-111111111111');
insert into public.friend_contract_signatures (contract_id, user_id, signed_at)
values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', now());
insert into public.friend_contract_lines (contract_id, user_id, habit_name, rate_cents)
values ('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222', 'Read', 5000);
select is(pg_temp.held('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222'), false,
          'a line added after the signer held takes their hold back');
select access_test.act_as('22222222-2222-4222-8222-222222222222');
update public.friend_contract_signatures set held_at = now() where user_id = '22222222-2222-4222-8222-222222222222';
select access_test.act_as('11111111-1111-4111-8111-111111111111');
delete from public.friend_contract_lines where habit_name = 'Read';
select is(pg_temp.held('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222'), false,
          'and so does a line taken away');

-- Once both hold it, nothing of it changes or goes.
select access_test.act_as('22222222-2222-4222-8222-222222222222');
update public.friend_contract_signatures set held_at = now() where user_id = '22222222-2222-4222-8222-222222222222';
select access_test.act_as('11111111-1111-4111-8111-111111111111');
update public.friend_contract_signatures set held_at = now() where user_id = '11111111-1111-4111-8111-111111111111';
select ok(private.contract_is_signed('c0000000-0000-4000-8000-000000000001'), 'both hold the contract');
select throws_ok($$insert into public.friend_contract_lines (contract_id, user_id, habit_name, rate_cents)
                   values ('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222',
                           'Read', 5000)$$,
                 '42501', null, 'the proposer adds no line to a signed contract');
delete from public.friend_contract_lines;
update public.friend_contract_signatures set held_at = null;
delete from public.friend_contract_signatures;
update public.friend_contracts set withdrawn_at = now();
delete from public.friend_contracts;
select access_test.act_as('22222222-2222-4222-8222-222222222222');
update public.friend_contracts set declined_at = now();
update public.friend_contract_signatures set held_at = null;
delete from public.friend_contract_signatures;
select access_test.act_as_backend();
select is((select count(*) from public.friend_contract_lines), 1::bigint, 'its lines stay');
select is((select count(*) from public.friend_contract_signatures where held_at is not null), 2::bigint,
          'both signatures stay held');
select is((select count(*) from public.friend_contracts where withdrawn_at is null and declined_at is null), 1::bigint,
          'it is neither withdrawn, declined nor deleted');

-- A withdrawal is final.
insert into public.friend_contracts (id, proposer_id, signer_id)
values ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111',
        '22222222-2222-4222-8222-222222222222');
select access_test.act_as('11111111-1111-4111-8111-111111111111');
update public.friend_contracts set withdrawn_at = now() where id = 'c0000000-0000-4000-8000-000000000002';
update public.friend_contracts set withdrawn_at = null where id = 'c0000000-0000-4000-8000-000000000002';
select isnt((select withdrawn_at from public.friend_contracts where id = 'c0000000-0000-4000-8000-000000000002'),
            null, 'a withdrawal is not undone');

-- Days off: 3 a month over all contracts; refused asks give their day back.
select throws_ok($$insert into public.friend_contract_exceptions (contract_id, asker_id, day)
                   select 'c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
                          to_char(date '2026-03-01' + (n % 28), 'YYYY-MM-DD')
                     from generate_series(1, 500) n$$,
                 '23514', null, '500 days off in one request are refused');
insert into public.friend_contract_exceptions (contract_id, asker_id, day)
values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', '2026-03-02');
insert into public.friend_contract_exceptions (contract_id, asker_id, day)
values ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', '2026-03-03');
insert into public.friend_contract_exceptions (contract_id, asker_id, day)
values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', '2026-03-04');
select throws_ok($$insert into public.friend_contract_exceptions (contract_id, asker_id, day)
                   values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
                           '2026-03-05')$$,
                 '23514', null, 'a fourth ask in one month is refused, over all contracts');
select lives_ok($$insert into public.friend_contract_exceptions (contract_id, asker_id, day)
                  values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
                          '2026-04-05')$$,
                'the next month has its own three');
select access_test.act_as('22222222-2222-4222-8222-222222222222');
update public.friend_contract_exceptions set decided_at = now(), approved = false where day = '2026-03-02';
select access_test.act_as('11111111-1111-4111-8111-111111111111');
select lives_ok($$insert into public.friend_contract_exceptions (contract_id, asker_id, day)
                  values ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
                          '2026-03-05')$$,
                'a refused ask does not use one up');
select access_test.act_as('22222222-2222-4222-8222-222222222222');
select lives_ok($$insert into public.friend_contract_exceptions (contract_id, asker_id, day)
                  values ('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222',
                          '2026-03-06')$$,
                'the allowance is each user''s own');

-- Texts and batches past their bounds.
select access_test.act_as('11111111-1111-4111-8111-111111111111');
select throws_ok($$insert into public.pokes (from_user_id, to_user_id, message)
                   values ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222',
                           repeat('x', 20 * 1024 * 1024))$$,
                 '23514', null, 'a 20 MB poke is refused');
select lives_ok($$insert into public.pokes (from_user_id, to_user_id, message)
                  values ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222',
                          repeat('x', 4000))$$,
                'a poke at its bound is taken');
select throws_ok($$insert into public.feedback_messages (user_id, body)
                   values ('11111111-1111-4111-8111-111111111111', repeat('x', 20 * 1024 * 1024))$$,
                 '23514', null, 'a 20 MB feedback message is refused');
select throws_ok($$insert into public.habits (user_id, template_name)
                   values ('11111111-1111-4111-8111-111111111111', repeat('x', 10001))$$,
                 '23514', null, 'a column without a bound of its own takes 10,000 characters');
select throws_ok($$insert into public.friend_requests (from_user, to_user)
                   select '11111111-1111-4111-8111-111111111111', gen_random_uuid() from generate_series(1, 5000)$$,
                 '23514', null, '5,000 friend requests in one call are refused');
select throws_ok($$update public.profiles set username = repeat('x', 321)
                    where id = '11111111-1111-4111-8111-111111111111'$$,
                 '23514', null, 'nor does an update');

-- Pokes, asks and contracts between friends; requests to anyone, one open per pair.
select throws_ok($$insert into public.pokes (from_user_id, to_user_id, message)
                   values ('11111111-1111-4111-8111-111111111111', '33333333-3333-4333-8333-333333333333', 'hi')$$,
                 '42501', null, 'no poke to a stranger');
select throws_ok($$insert into public.delay_waivers (from_user_id, to_user_id, target, subject)
                   values ('11111111-1111-4111-8111-111111111111', '11111111-1111-4111-8111-111111111111',
                           'filter.delay', 'x')$$,
                 '42501', null, 'no ask of oneself');
select access_test.act_as('33333333-3333-4333-8333-333333333333');
select lives_ok($$insert into public.friend_requests (from_user, to_user)
                  values ('33333333-3333-4333-8333-333333333333', '11111111-1111-4111-8111-111111111111')$$,
                'a stranger may ask to be friends');
select access_test.act_as('11111111-1111-4111-8111-111111111111');
select throws_ok($$insert into public.friend_requests (from_user, to_user)
                   values ('11111111-1111-4111-8111-111111111111', '33333333-3333-4333-8333-333333333333')$$,
                 '23505', null, 'one open request per pair, either way round');
select throws_ok($$insert into public.friend_requests (from_user, to_user)
                   values ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222')$$,
                 '23505', null, 'no request between friends');

-- One friendship per pair, also when a request from before the rule is accepted.
select access_test.act_as_backend();
insert into public.friend_requests (id, from_user, to_user)
values ('e0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222',
        '11111111-1111-4111-8111-111111111111');
select access_test.act_as('11111111-1111-4111-8111-111111111111');
select lives_ok($$select public.accept_friend_request('e0000000-0000-4000-8000-000000000001')$$,
                'an old request between friends is accepted');
select access_test.act_as_backend();
select is((select count(*) from public.friends), 1::bigint, 'and leaves the one friendship');
select is((select count(*) from public.friend_requests where id = 'e0000000-0000-4000-8000-000000000001'), 0::bigint,
          'without the request');
select throws_ok($$insert into public.friends (user_id, friend_id)
                   values ('22222222-2222-4222-8222-222222222222', '11111111-1111-4111-8111-111111111111')$$,
                 '23505', null, 'a second friendship between two is refused');

-- A wallet: the backend's version from the start, and never deleted by its owner.
select access_test.act_as('33333333-3333-4333-8333-333333333333');
insert into public.wallets (user_id, balance_cents, sync_version)
values ('33333333-3333-4333-8333-333333333333', 0, 99);
delete from public.wallets;
select access_test.act_as_backend();
select is((select sync_version from public.wallets where user_id = '33333333-3333-4333-8333-333333333333'), 1::bigint,
          'a new wallet is version 1 whatever the insert says, and its owner does not delete it');

-- The anonymous role with a sub in its claims is nobody.
select set_config('request.jwt.claims',
                  '{"sub": "22222222-2222-4222-8222-222222222222", "role": "anon"}', true);
select set_config('role', 'anon', true);
select throws_ok($$select public.touch_app_presence()$$, '42501', null, 'presence is not stamped for a sub under anon');
select throws_ok($$select public.set_friend_nickname((select '00000000-0000-4000-8000-000000000000'::uuid), 'x')$$,
                 '42501', null, 'nor a nickname set');
select throws_ok($$select * from public.find_users_by_emails(array['ann@vantry.test'])$$, '42501', null,
                 'nor many addresses looked up');
select throws_ok($$select * from public.filter_status_history('22222222-2222-4222-8222-222222222222')$$, '42501', null,
                 'nor a filter''s history read');
select is((select count(*) from public.find_user_by_email('ann@vantry.test')), 1::bigint,
          'the sign-in form''s look-up of one address stays open');
select access_test.act_as_backend();

select * from finish();
rollback;
