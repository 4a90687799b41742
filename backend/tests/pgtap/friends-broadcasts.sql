-- What friends do together is announced on both parties' "friends:<uid>"
-- channels by its table: contracts, their lines, signatures and exceptions,
-- delay waivers, and a habit's addition, completion or deletion (to the owner's
-- friends only).
begin;
select plan(17);

create function pg_temp.sent(wanted_topic text, wanted_table text) returns bigint language sql as $$
  select count(*) from realtime.messages
   where topic = wanted_topic and event = 'changed' and payload = jsonb_build_object('table', wanted_table)
$$;

insert into auth.users (id, email) values
  ('11111111-1111-4111-8111-111111111111', 'ann@vantry.test'),
  ('22222222-2222-4222-8222-222222222222', 'bo@vantry.test'),
  ('33333333-3333-4333-8333-333333333333', 'cy@vantry.test');
insert into public.friends (user_id, friend_id) values
  ('11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222');
delete from realtime.messages;

insert into public.friend_contracts (id, proposer_id, signer_id) values
  ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111',
   '22222222-2222-4222-8222-222222222222');
select is(pg_temp.sent('friends:22222222-2222-4222-8222-222222222222', 'friend_contracts'), 1::bigint,
          'a proposed contract is announced to its signer');
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'friend_contracts'), 1::bigint,
          'and to its proposer');

insert into public.friend_contract_lines (contract_id, user_id, habit_name, rate_cents) values
  ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', 'Reading', 100);
select is(pg_temp.sent('friends:22222222-2222-4222-8222-222222222222', 'friend_contract_lines'), 1::bigint,
          'a line is announced to the other party');

insert into public.friend_contract_signatures (contract_id, user_id, signed_at) values
  ('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222', now());
update public.friend_contract_signatures set held_at = now();
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'friend_contract_signatures'), 2::bigint,
          'the signer''s signature and its hold reach the proposer');

insert into public.friend_contract_exceptions (contract_id, asker_id, day) values
  ('c0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222', '2026-03-05');
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'friend_contract_exceptions'), 1::bigint,
          'an exception request reaches the one who answers it');

insert into public.delay_waivers (from_user_id, to_user_id, target) values
  ('22222222-2222-4222-8222-222222222222', '11111111-1111-4111-8111-111111111111', 'habit');
update public.delay_waivers set decided_at = now(), approved = true;
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'delay_waivers'), 2::bigint,
          'a waiver asked and decided reaches the asked friend');
select is(pg_temp.sent('friends:22222222-2222-4222-8222-222222222222', 'delay_waivers'), 2::bigint,
          'and the asker');

insert into public.habits (id, user_id, template_name) values
  ('d0000000-0000-4000-8000-000000000001', '22222222-2222-4222-8222-222222222222', 'Reading');
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'habits'), 1::bigint,
          'a friend''s new habit is announced to their friends');
update public.habits set today_water_ml = 250;
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'habits'), 1::bigint,
          'a habit changed without a completion is not announced');
update public.habits set is_completed_today = true, last_completed_date = now();
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'habits'), 2::bigint,
          'a friend''s completion is announced to their friends');
select is(pg_temp.sent('friends:33333333-3333-4333-8333-333333333333', 'habits'), 0::bigint,
          'and to nobody else');

delete from public.habits where id = 'd0000000-0000-4000-8000-000000000001';
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'habits'), 3::bigint,
          'a friend''s deleted habit is announced to their friends');
insert into public.habits (id, user_id, template_name, is_completed_today, last_completed_date) values
  ('d0000000-0000-4000-8000-000000000002', '22222222-2222-4222-8222-222222222222', 'Diet', true, now());
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'habits'), 4::bigint,
          'a habit added done is announced once');
delete from public.habits where id = 'd0000000-0000-4000-8000-000000000002';
select is(pg_temp.sent('friends:11111111-1111-4111-8111-111111111111', 'habits'), 5::bigint,
          'and its deletion too');
select is(pg_temp.sent('friends:33333333-3333-4333-8333-333333333333', 'habits'), 0::bigint,
          'and to nobody else either');

delete from public.friend_contracts;
select is(pg_temp.sent('friends:22222222-2222-4222-8222-222222222222', 'friend_contracts'), 2::bigint,
          'a removed contract is announced');
select is((select count(*) from realtime.messages where topic = 'friends:33333333-3333-4333-8333-333333333333'),
          0::bigint, 'a stranger hears nothing of it');

select * from finish();
rollback;
