-- A device's day as the app sends it: three uploads of their own (traffic,
-- steps per hour, steps per slot), each an upsert of only its columns on
-- (user, device, day), gather one row of lists that the owner's friends read.
begin;
select plan(8);

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'ann@vantry.test'),
  ('22222222-2222-4222-8222-222222222222', 'bo@vantry.test'),
  ('33333333-3333-4333-8333-333333333333', 'cy@vantry.test');
insert into public.friends (user_id, friend_id) values
  ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222');

-- The REST layer's upsert with resolution=merge-duplicates: the columns sent, and only those, replaced.
create function pg_temp.upsert(sent jsonb) returns void language plpgsql as $$
declare
  cols text;
  updates text;
begin
  select string_agg(format('%I', k), ', '), string_agg(format('%1$I = excluded.%1$I', k), ', ')
    into cols, updates from jsonb_object_keys(sent) k;
  execute format('insert into public.device_days (%s) select %s from jsonb_populate_record(null::public.device_days, $1) '
                 'on conflict (user_id, device_id, day) do update set %s', cols, cols, updates) using sent;
end $$;
-- A list of n slots, null but for one.
create function pg_temp.slots(n int, slot int, value int) returns jsonb language sql as $$
  select jsonb_agg(case when i = slot then value end order by i) from generate_series(0, n - 1) i
$$;

select access_test.act_as('11111111-1111-4111-8111-111111111111');
select lives_ok($$select pg_temp.upsert(jsonb_build_object('user_id', auth.uid(), 'device_id', 'mac-1',
                    'platform', 'macos', 'day', '2026-03-05', 'unlocked_seconds', pg_temp.slots(96, 37, 600),
                    'distinct_domains', pg_temp.slots(96, 37, 4)))$$, 'the traffic of a day goes up');
select lives_ok($$select pg_temp.upsert(jsonb_build_object('user_id', auth.uid(), 'device_id', 'mac-1',
                    'platform', 'macos', 'day', '2026-03-05', 'steps', pg_temp.slots(24, 8, 250)))$$,
                'its steps per hour');
select lives_ok($$select pg_temp.upsert(jsonb_build_object('user_id', auth.uid(), 'device_id', 'mac-1',
                    'platform', 'macos', 'day', '2026-03-05', 'steps_quarter', pg_temp.slots(96, 33, 70)))$$,
                'its steps per slot');
select lives_ok($$select pg_temp.upsert(jsonb_build_object('user_id', auth.uid(), 'device_id', 'mac-1',
                    'platform', 'macos', 'day', '2026-03-05', 'unlocked_seconds', pg_temp.slots(96, 37, 900),
                    'distinct_domains', pg_temp.slots(96, 37, 6)))$$, 'and its traffic again, later that day');
select is((select format('%s %s %s %s %s', count(*), max(unlocked_seconds ->> 37), max(distinct_domains ->> 37),
                         max(steps ->> 8), max(steps_quarter ->> 33))
             from public.device_days),
          '1 900 6 250 70', 'one row gathers the three uploads, the last traffic kept');

select access_test.act_as('22222222-2222-4222-8222-222222222222');
select is((select format('%s %s', jsonb_array_length(unlocked_seconds), steps ->> 8) from public.device_days
            where user_id = '11111111-1111-4111-8111-111111111111'),
          '96 250', 'a friend reads the lists');
select access_test.act_as('33333333-3333-4333-8333-333333333333');
select is((select count(*) from public.device_days), 0::bigint, 'a stranger reads nothing');
select throws_ok($$select pg_temp.upsert(jsonb_build_object('user_id', auth.uid(), 'device_id', 'pc-1',
                     'day', '2026-03-05', 'steps', 250))$$, '23514', null, 'a count where a list goes is refused');

select * from finish();
rollback;
