-- Profiles' names, the names rows copy from them, the verdicts only the
-- backend writes and the verified days that need one, tried as the callers
-- the app would be and as the backend itself.
begin;
select plan(23);

create function pg_temp.act_as(who uuid) returns void language sql as $$
  select set_config('request.jwt.claims', jsonb_build_object('sub', who, 'role', 'authenticated')::text, true);
  select set_config('role', 'authenticated', true);
$$;
create function pg_temp.plan_of(statement text) returns text language plpgsql as $$
declare
  line text;
  plan text := '';
begin
  for line in execute 'explain ' || statement loop
    plan := plan || line || E'\n';
  end loop;
  return plan;
end $$;
create function pg_temp.act_as_backend() returns void language sql as $$
  select set_config('request.jwt.claims', '', true);
  select set_config('role', 'service_role', true);
$$;

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'ann@vantry.test'),
  ('22222222-2222-4222-8222-222222222222', 'bo@vantry.test'),
  ('00000000-0000-4000-8000-000000000001', 'house@vantry.test');
insert into public.habits (id, user_id, template_name, verification_method_type) values
  ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', 'Stretch', 'video'),
  ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', 'Walk', 'stepCount');

-- Names.
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
select throws_ok($$update public.profiles set username = 'BO@vantry.test' where id = auth.uid()$$, '42501',
                 'that name belongs to another account', 'a name is not another account''s address');
select throws_ok($$update public.profiles set username = 'house@vantry.test' where id = auth.uid()$$, '42501', null,
                 'nor the house account''s');
select throws_ok($$update public.profiles set username = ' vantry' where id = auth.uid()$$, '42501', null,
                 'nor the name the app shows for the house');
select throws_ok($$update public.profiles set username = 'later@vantry.test' where id = auth.uid()$$, '42501', null,
                 'nor an address that may sign up later');
select lives_ok($$update public.profiles set username = 'Ann' where id = auth.uid()$$, 'any other name is the user''s');
insert into public.friend_requests (from_user, to_user, from_username, to_username)
values ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222', 'bo@vantry.test', 'x');
select results_eq($$select from_username, to_username from public.friend_requests$$,
                  $$values ('Ann'::text, 'bo@vantry.test'::text)$$, 'a request carries its parties'' own names');

-- A friendship opens the shared rows, and its end closes them again.
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
select public.accept_friend_request((select id from public.friend_requests));
select is((select count(*) from public.habits), 2::bigint, 'a friend reads the user''s habits');
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
delete from public.friends;
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
select is((select count(*) from public.habits), 0::bigint, 'and no longer once the friendship ends');
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');

-- Verdicts: only the backend writes them.
select throws_ok($$insert into public.grading_verdicts (user_id, candidates, verdict, matched_habit_id)
                   values (auth.uid(), '[]', '{}', 'c0000000-0000-4000-8000-000000000001')$$, '42501', null,
                 'a user cannot give themselves a verdict');
select throws_ok($$insert into public.verification_records (user_id, habit_id, "timestamp", is_verified)
                   values (auth.uid(), 'c0000000-0000-4000-8000-000000000001', '2026-03-05T09:00:00Z', true)$$,
                 '42501', null, 'nor a verified day of a recorded habit without one');
select lives_ok($$insert into public.verification_records (user_id, habit_id, "timestamp", is_verified)
                  values (auth.uid(), 'c0000000-0000-4000-8000-000000000002', '2026-03-05T09:00:00Z', true)$$,
                'steps stay the user''s own word');
select pg_temp.act_as_backend();
select lives_ok($$insert into public.grading_verdicts (user_id, candidates, verdict, matched_habit_id, graded_at)
                  values ('11111111-1111-4111-8111-111111111111', '[]', '{"activity": "Stretch"}',
                          'C0000000-0000-4000-8000-000000000001', '2026-03-05T21:00:00Z')$$,
                'the backend keeps a verdict');
select pg_temp.act_as('11111111-1111-4111-8111-111111111111');
select lives_ok($$insert into public.verification_records (id, user_id, habit_id, "timestamp", is_verified)
                  values ('d0000000-0000-4000-8000-000000000001', auth.uid(), 'c0000000-0000-4000-8000-000000000001',
                          '2026-03-05T09:00:00Z', true)$$,
                'a passing verdict that day verifies it, whatever the letter case of its habit id');
select lives_ok($$insert into public.verification_records (id, user_id, habit_id, "timestamp", is_verified)
                  values ('d0000000-0000-4000-8000-000000000001', auth.uid(), 'c0000000-0000-4000-8000-000000000001',
                          '2026-03-05T09:00:00Z', true)
                  on conflict (id) do update set is_verified = excluded.is_verified$$,
                'and the app uploads that day again');
select throws_ok($$insert into public.verification_records (user_id, habit_id, "timestamp", is_verified)
                   values (auth.uid(), 'c0000000-0000-4000-8000-000000000001', '2026-03-09T22:00:00Z', true)$$,
                 '42501', null, 'the verdict counts up to four days after the record''s moment, no later');
select pg_temp.act_as('22222222-2222-4222-8222-222222222222');
select is((select count(*) from public.grading_verdicts), 0::bigint, 'nobody else reads a user''s verdicts');
select pg_temp.act_as_backend();
select lives_ok($$update public.verification_records set is_verified = true$$, 'the backend itself is not held to it');
-- The verdicts' values are bounded as every other table's; a user's gradings
-- of a day are counted, 200 of them.
select throws_ok($$insert into public.grading_verdicts (user_id, candidates, verdict)
                   values ('11111111-1111-4111-8111-111111111111',
                           (select jsonb_agg(repeat('x', 10000)) from generate_series(1, 14)), '{}')$$,
                 '23514', null, 'a verdict''s candidates are bounded');
select throws_ok($$insert into public.grading_verdicts (user_id, candidates, verdict)
                   values ('11111111-1111-4111-8111-111111111111', '[]',
                           jsonb_build_object('reasoning', repeat('r', 70000)))$$,
                 '23514', null, 'and so is the verdict itself');
select lives_ok($$insert into public.grading_calls (user_id)
                  select '11111111-1111-4111-8111-111111111111' from generate_series(1, 200)$$,
                'a user''s 200 gradings of a day are taken');
select throws_ok($$insert into public.grading_calls (user_id) values ('11111111-1111-4111-8111-111111111111')$$,
                 '53400', null, 'and the next is refused');

-- The app's list of its own day-off asks reads through an index.
reset role;
set local enable_seqscan = off;
select ok(exists (select 1 from pg_indexes where indexname = 'friend_contract_exceptions_by_asker'),
          'the asks are indexed by asker');
select matches(pg_temp.plan_of($$select * from public.friend_contract_exceptions
                                   where asker_id = '11111111-1111-4111-8111-111111111111'
                                   order by day desc limit 200$$),
               'friend_contract_exceptions_by_asker', 'and the app''s own read goes through that index');

select * from finish();
rollback;
