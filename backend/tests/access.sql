-- Runs one access case as its caller, the way the REST layer would turn the
-- request into SQL, and answers what the caller got: a row count, "ok" for a
-- procedure returning nothing, or the SQLSTATE of the error. Nothing a case
-- does is kept: its work is rolled back before the answer comes out.
create schema access_test;

create function access_test.run(caller uuid, target text, operation text, filter text, body jsonb)
returns text language plpgsql as $$
declare
  statement text;
  conditions text;
  columns text;
  arguments text;
  answer bigint;
  returns_set boolean;
begin
  select coalesce(string_agg(format('%I.%I = %L', target, split_part(item, '=eq.', 1), split_part(item, '=eq.', 2)),
                             ' and '), 'true')
    into conditions from unnest(string_to_array(nullif(filter, ''), '&')) item;
  if operation in ('insert', 'update') then
    -- An insert's body may be an array of rows, sent as one statement.
    select string_agg(distinct format('%I', k), ', ') into columns
      from jsonb_array_elements(case jsonb_typeof(body) when 'array' then body else jsonb_build_array(body) end) r,
           jsonb_object_keys(r) k;
  end if;
  statement := case operation
    when 'read' then format('select count(*) from public.%I where %s', target, conditions)
    when 'insert' then format('insert into public.%I (%s) select %s from jsonb_populate_recordset(null::public.%I, %L)',
                              target, columns, columns, target,
                              case jsonb_typeof(body) when 'array' then body else jsonb_build_array(body) end)
    when 'update' then format('update public.%I set (%s) = (select %s from jsonb_populate_record(null::public.%I, %L)) '
                              'where %s', target, columns, columns, target, body, conditions)
    when 'delete' then format('delete from public.%I where %s', target, conditions)
    when 'join' then 'select least(count(*), 1) from realtime.messages where topic = realtime.topic()'
  end;
  if operation = 'call' then
    select p.proretset into returns_set from pg_proc p
     where p.proname = target and p.pronamespace = 'public'::regnamespace;
    -- The REST layer's answer for a function its schema does not hold.
    if not found then
      return 'PGRST202';
    end if;
    select coalesce(string_agg(format('%I => %L', key, case jsonb_typeof(value)
                                 when 'array' then array(select jsonb_array_elements_text(value))::text
                                 else value #>> '{}' end), ', '), '')
      into arguments from jsonb_each(coalesce(body, '{}'));
    statement := case when returns_set then format('select count(*) from public.%I(%s)', target, arguments)
                      else format('select 1 from public.%I(%s)', target, arguments) end;
  end if;
  if statement is null then
    raise exception 'unknown operation %', operation;
  end if;
  begin
    if operation = 'join' then
      insert into realtime.messages (topic, extension, event, payload) values (target, 'broadcast', 'join', '{}');
      perform set_config('realtime.topic', target, true);
    end if;
    perform set_config('request.jwt.claims',
                       coalesce(jsonb_build_object('sub', caller, 'role', 'authenticated'),
                                jsonb_build_object('role', 'anon'))::text, true);
    perform set_config('role', case when caller is null then 'anon' else 'authenticated' end, true);
    if operation in ('read', 'join') or (operation = 'call' and returns_set) then
      execute statement into answer;
    else
      execute statement;
      get diagnostics answer = row_count;
    end if;
    raise exception using errcode = 'VT001',
      message = case when operation = 'call' and not returns_set then 'ok' else answer::text end;
  exception
    when sqlstate 'VT001' then return sqlerrm;
    when others then return sqlstate;
  end;
end $$;

-- The seed every case starts from, with the three users' ids put in.
create function access_test.seed(rows jsonb, owner uuid, friend uuid, stranger uuid) returns void
language plpgsql as $$
declare
  item jsonb;
  columns text;
  placed jsonb;
  target text;
begin
  insert into auth.users (id, email) values (owner, 'owner@vantry.test'), (friend, 'friend@vantry.test'),
                                            (stranger, 'stranger@vantry.test');
  for item in select * from jsonb_array_elements(rows) loop
    -- "private.<table>": one of the backend's own tables beside the API's.
    target := case when item ->> 'table' like 'private.%'
                   then format('private.%I', substr(item ->> 'table', 9))
                   else format('public.%I', item ->> 'table') end;
    -- An older schema (the upgrade tests') has no table for some rows yet.
    continue when to_regclass(target) is null;
    placed := replace(replace(replace((item -> 'row')::text, '{owner}', owner::text), '{friend}', friend::text),
                      '{stranger}', stranger::text)::jsonb;
    select string_agg(format('%I', k), ', ') into columns from jsonb_object_keys(placed) k;
    execute format('insert into %s (%s) select %s from jsonb_populate_record(null::%s, %L)',
                   target, columns, columns, target, placed);
  end loop;
end $$;

-- The REST layer's session for a signed-in user, and the backend's own (no API role).
create function access_test.act_as(who uuid) returns void language sql as $$
  select set_config('request.jwt.claims', jsonb_build_object('sub', who, 'role', 'authenticated')::text, true);
  select set_config('role', 'authenticated', true);
$$;
create function access_test.act_as_backend() returns void language sql as $$
  select set_config('role', 'none', true);
  select set_config('request.jwt.claims', '', true);
$$;
grant usage on schema access_test to anon, authenticated;
grant execute on function access_test.act_as(uuid), access_test.act_as_backend() to anon, authenticated;
