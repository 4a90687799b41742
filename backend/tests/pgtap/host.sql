-- What the host gives before the migrations, tried as a caller would break
-- it: no account reads another's stored broadcasts, whichever channel it
-- joins, and only the migrations' own functions broadcast.
begin;
select plan(8);

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'ann@vantry.test'),
  ('33333333-3333-4333-8333-333333333333', 'cy@vantry.test');
delete from realtime.messages;
-- A friend request from ann to cy: both parties' channels hear of it.
insert into public.friend_requests (from_user, to_user) values
  ('11111111-1111-4111-8111-111111111111', '33333333-3333-4333-8333-333333333333');
select is((select count(*) from realtime.messages where topic like 'friends:%'), 2::bigint,
          'a trigger of the migrations broadcasts');
delete from realtime.messages where topic = 'friends:33333333-3333-4333-8333-333333333333';
insert into realtime.messages (topic, extension, event, payload) values ('catalog', 'broadcast', 'updated', '{}');

set local role authenticated;
select set_config('request.jwt.claims', '{"sub": "33333333-3333-4333-8333-333333333333", "role": "authenticated"}', true);
select set_config('realtime.topic', 'catalog', true);
select is((select count(*) from realtime.messages where topic = 'catalog'), 1::bigint,
          'a caller joining catalog sees the catalog''s broadcast');
select is((select count(*) from realtime.messages where topic <> 'catalog'), 0::bigint,
          'and no other account''s friends: broadcasts');
select set_config('realtime.topic', 'friends:33333333-3333-4333-8333-333333333333', true);
select is((select count(*) from realtime.messages), 0::bigint,
          'its own channel shows it nothing of ann''s');

select throws_ok($$select realtime.send('{"table": "pokes"}', 'changed', 'friends:11111111-1111-4111-8111-111111111111')$$,
                 '42501', null, 'an account cannot broadcast');
select throws_ok($$insert into realtime.messages (topic, extension) values ('friends:11111111-1111-4111-8111-111111111111', 'broadcast')$$,
                 '42501', null, 'nor write a broadcast itself');
reset role;
set local role anon;
select throws_ok($$select realtime.send('{}', 'updated', 'catalog')$$, '42501', null, 'nor can the anonymous key');
reset role;
set local role service_role;
select throws_ok($$select realtime.send('{}', 'updated', 'catalog')$$, '42501', null, 'nor the service key');
reset role;

select * from finish();
rollback;
