-- The schema: every table with row security, the keys the app's upserts name,
-- the procedures with the app's argument names, and security definer
-- functions that fix their search_path.
begin;
select plan(104);

create temp table expected_tables (name text, key text[]) on commit drop;
insert into expected_tables values
  ('profiles', '{id}'), ('friends', '{id}'), ('friend_requests', '{id}'), ('habits', '{id}'), ('user_habits', '{id}'),
  ('verification_records', '{id}'), ('day_reports', '{id}'), ('habit_entries', '{id}'), ('daily_habit_logs', '{id}'),
  ('activity_hours', '{user_id,device_id,hour_start}'), ('device_days', '{user_id,device_id,day}'),
  ('app_presence', '{user_id}'), ('pokes', '{id}'), ('delay_waivers', '{id}'), ('feedback_messages', '{id}'),
  ('friend_contracts', '{id}'), ('friend_contract_lines', '{id}'), ('friend_contract_signatures', '{contract_id,user_id}'),
  ('friend_contract_exceptions', '{id}'), ('habit_stakes', '{id}'), ('wallets', '{id}'), ('carrots_transactions', '{id}'),
  ('filter_configs', '{user_id}'), ('filter_devices', '{user_id,device_id}'), ('filter_device_statuses', null),
  ('filter_status_history', null), ('filter_subscriptions', '{id}'),
  ('filter_traffic_blocks', '{user_id,device_id,block_start}'), ('filter_uptime_events', '{id}'),
  ('filter_catalog', '{version}'), ('grading_verdicts', '{id}'), ('grading_calls', '{id}');

select has_table('public', name, name || ' exists') from expected_tables order by name;
select ok((select relrowsecurity from pg_class where oid = ('public.' || name)::regclass), name || ' has row security')
  from expected_tables order by name;
select col_is_pk('public', name, key, name || ' is keyed by ' || array_to_string(key, ', '))
  from expected_tables where key is not null order by name;
select is((select count(*)::int from pg_tables where schemaname = 'public'), 32, 'no table beyond the app''s');

create temp table expected_procedures (name text, arguments text[]) on commit drop;
insert into expected_procedures values
  ('find_user_by_email', '{lookup_email}'), ('find_users_by_emails', '{lookup_emails}'),
  ('accept_friend_request', '{request_id}'), ('set_friend_nickname', '{friendship_id,nickname}'),
  ('filter_status_history', '{target_user}'), ('filter_device_statuses', '{target_user}'),
  ('touch_app_presence', '{}');
select is((select coalesce(p.proargnames[1:p.pronargs], '{}') from pg_proc p
            where p.proname = name and p.pronamespace = 'public'::regnamespace),
          arguments, name || ' takes ' || array_to_string(arguments, ', '))
  from expected_procedures order by name;

select is(array(select p.proname::text from pg_proc p
                 where p.pronamespace = 'public'::regnamespace and p.prosecdef
                   and not coalesce('search_path=""' = any (p.proconfig), false)),
          '{}'::text[], 'every security definer function fixes an empty search_path');
select is(array(select p.proname::text from pg_proc p
                 where p.pronamespace = 'public'::regnamespace and has_function_privilege('public', p.oid, 'execute')
                   and p.prorettype <> 'trigger'::regtype
                   and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e')),
          '{}'::text[], 'no procedure is left executable by every role');

select * from finish();
rollback;
