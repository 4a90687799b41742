-- Hostile input to the procedures: wrong types, nulls, a megabyte, arguments
-- that are not theirs, and callers asking them to act for someone else. Each
-- gets an error and writes nothing.
begin;
select plan(14);

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'ann@vantry.test'),
  ('22222222-2222-4222-8222-222222222222', 'bo@vantry.test'),
  ('33333333-3333-4333-8333-333333333333', 'cy@vantry.test');
insert into public.friend_requests (id, from_user, to_user)
values ('a0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
        '22222222-2222-4222-8222-222222222222');
insert into public.friends (id, user_id, friend_id, user_nickname, friend_nickname)
values ('a0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111',
        '22222222-2222-4222-8222-222222222222', 'A', 'B');
select set_config('request.jwt.claims', '{"sub": "33333333-3333-4333-8333-333333333333", "role": "authenticated"}', true);
select set_config('role', 'authenticated', true);

create temp table hostile (n serial, call text, code text, what text) on commit drop;
insert into hostile (call, code, what) values
  ($$select public.accept_friend_request('a0000000-0000-4000-8000-000000000001')$$, 'P0001',
   'a stranger accepts a request to someone else'),
  ($$select public.accept_friend_request('not a uuid')$$, '22P02', 'a request id that is no uuid'),
  ($$select public.accept_friend_request(null)$$, 'P0001', 'a null request id'),
  ($$select public.set_friend_nickname('a0000000-0000-4000-8000-000000000002', 'mine now')$$, 'P0001',
   'a stranger names someone else''s friend'),
  ($$select public.set_friend_nickname('a0000000-0000-4000-8000-000000000002', repeat('x', 1048576))$$, '22001',
   'a 1 MB nickname'),
  ($$select public.set_friend_nickname(friendship_id => 'a0000000-0000-4000-8000-000000000002', nickname => 1, extra => 2)$$,
   '42883', 'an argument that is not the procedure''s'),
  ($$select * from public.find_users_by_emails(array_fill('a@b.c'::text, array[2000]))$$, '22023',
   'two thousand e-mails at once'),
  ($$select * from public.find_users_by_emails(null)$$, '22023', 'a null list'),
  ($$select * from public.find_user_by_email(null)$$, '22023', 'a null e-mail'),
  ($$select * from public.filter_status_history(null)$$, '42501', 'a null user'),
  ($$select * from public.filter_device_statuses('{"a": 1}')$$, '22P02', 'a user that is no uuid'),
  ($$select public.touch_app_presence(user_id => '11111111-1111-4111-8111-111111111111')$$, '42883',
   'presence stamped for another user');
select throws_ok(call, code, null, what) from hostile order by n;

select set_config('role', 'none', true);
select is((select count(*) from public.friend_requests), 1::bigint, 'the request is still there');
select is((select user_nickname || '/' || friend_nickname from public.friends), 'A/B', 'the nicknames are as they were');

select * from finish();
rollback;
