-- Sizes no request of the app comes near: rows one insert adds, the bytes and
-- entries of a JSON value, and the amounts, days and counts the app can write.
-- The local backend keeps the same bounds under the same names
-- (backend/local/TableLimits.cpp); backend/README.md lists them.

-- The bound on an insert's rows asks for the API's roles itself: the backend's
-- own role (which writes verdicts) has no way into the private schema.
create or replace function public.refuse_large_batch() returns trigger
language plpgsql set search_path = '' as $$
begin
  if coalesce(current_setting('role', true) in ('anon', 'authenticated'), false)
     and (select count(*) from added) > tg_argv[0]::integer then
    raise exception '% takes at most % rows at once', tg_table_name, tg_argv[0] using errcode = '23514';
  end if;
  return null;
end $$;

-- Rows a request: every table without a bound of its own takes at most 500 new
-- rows in one statement through the API. The app sends its syncs in requests
-- of at most 500 rows; every other write of it is one row.
do $$
declare
  t record;
begin
  for t in select c.relname from pg_class c
            where c.relnamespace = 'public'::regnamespace and c.relkind = 'r'
              and not exists (select 1 from pg_trigger g where g.tgrelid = c.oid and g.tgname = 'batch_bound')
  loop
    execute format('create trigger batch_bound after insert on public.%I referencing new table as added '
                   'for each statement execute function public.refuse_large_batch(%L)', t.relname, 500);
  end loop;
end $$;

-- JSON values: the bytes of their text, and the entries of an array. Rows
-- stored before keep standing (not valid); a write of them is checked.
do $$
declare
  b record;
begin
  for b in select * from (values
      ('habits', 'places', 65536, 100),
      ('habits', 'supplements_taken', 16384, 200),
      ('user_habits', 'verification_method', 16384, 100),
      ('day_reports', 'recordings', 262144, 1000),
      ('day_reports', 'naps', 16384, 100),
      ('friend_contract_lines', 'blocked_items', 262144, 5000),
      ('friend_contract_signatures', 'strokes', 1048576, 1000),
      ('filter_configs', 'block_set', 1048576, 5000),
      ('filter_subscriptions', 'block_set', 1048576, 5000),
      ('device_days', 'steps_quarter', 4096, 100)) v(tab, col, bytes, entries)
  loop
    execute format('alter table public.%I add constraint %I check (octet_length(%I::text) <= %s and '
                   '(jsonb_typeof(%I) <> ''array'' or jsonb_array_length(%I) <= %s)) not valid',
                   b.tab, b.tab || '_' || b.col || '_size', b.col, b.bytes, b.col, b.col, b.entries);
  end loop;
end $$;

-- Amounts and counts: what the app can write (a contract's rate is 1 to 500
-- carrots a day, a delay at most a day, a streak counts days).
do $$
declare
  b record;
begin
  for b in select * from (values
      ('habits', 'streak', 0, 100000),
      ('habits', 'step_goal', 0, 1000000),
      ('habits', 'today_water_ml', 0, 100000),
      ('user_habits', 'streak', 0, 100000),
      ('user_habits', 'step_goal', 0, 1000000),
      ('user_habits', 'screen_time_minutes', 0, 1440),
      ('day_reports', 'water_oz', 0, 100000),
      ('habit_entries', 'amount', 0, 1000000000),
      ('habit_entries', 'target', 0, 1000000000),
      ('friend_contract_lines', 'rate_cents', 0, 50000),
      ('friend_contract_lines', 'edit_delay_seconds', 0, 86400),
      ('friend_contract_lines', 'block_delay_seconds', 0, 86400),
      ('habit_stakes', 'carrots_amount_cents', 0, 100000000),
      ('carrots_transactions', 'amount_cents', -100000000, 100000000),
      ('wallets', 'balance_cents', -1000000000000, 1000000000000),
      ('filter_subscriptions', 'stake_cents', 0, 100000000),
      ('filter_subscriptions', 'month', 1, 12),
      ('filter_subscriptions', 'year', 1970, 2199),
      ('filter_traffic_blocks', 'distinct_domain_count', 0, 100000000),
      ('filter_traffic_blocks', 'total_query_count', 0, 1000000000),
      ('filter_traffic_blocks', 'unlocked_seconds', 0, 86400),
      ('activity_hours', 'steps', 0, 1000000)) v(tab, col, least_value, most_value)
  loop
    execute format('alter table public.%I add constraint %I check (%I between %s and %s) not valid',
                   b.tab, b.tab || '_' || b.col || '_range', b.col, b.least_value, b.most_value);
  end loop;
end $$;

-- Days: the app writes days of its own calendar, never before 1970 or after 2199.
do $$
declare
  b record;
begin
  for b in select * from (values ('day_reports', 'day'), ('habit_entries', 'day'), ('device_days', 'day'),
                                 ('daily_habit_logs', 'date')) v(tab, col)
  loop
    execute format('alter table public.%I add constraint %I check (%I between ''1970-01-01'' and ''2199-12-31'') '
                   'not valid', b.tab, b.tab || '_' || b.col || '_range', b.col);
  end loop;
end $$;
