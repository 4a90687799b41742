-- A device's day as the app sends it: seconds in use and distinct names looked
-- up per 15-minute slot, steps per hour and per slot, each a list with null
-- for a slot without a reading (96 slots or 24 hours). Three of the columns
-- were integers, which refused every row the app sent; no app ever wrote one,
-- so a stored integer becomes null.
alter table public.device_days
  alter column unlocked_seconds type jsonb using null::jsonb,
  alter column distinct_domains type jsonb using null::jsonb,
  alter column steps type jsonb using null::jsonb;

-- Bounded as steps_quarter is (0010): bytes of the text and entries. Each list
-- holds what a reader takes: whole numbers a double keeps exactly, or null;
-- anything else would make the owner's days unreadable to their friends.
-- Rows stored before keep standing (not valid); a write of them is checked.
do $$
declare
  c text;
begin
  foreach c in array array['unlocked_seconds', 'distinct_domains', 'steps'] loop
    execute format('alter table public.device_days add constraint %I check (octet_length(%I::text) <= 4096 and '
                   '(jsonb_typeof(%I) <> ''array'' or jsonb_array_length(%I) <= 100)) not valid',
                   'device_days_' || c || '_size', c, c, c);
  end loop;
  foreach c in array array['unlocked_seconds', 'distinct_domains', 'steps', 'steps_quarter'] loop
    execute format('alter table public.device_days add constraint %I check (jsonb_typeof(%I) in (''array'', ''null'') '
                   'and not jsonb_path_exists(%I, ''$[*] ? (@.type() != "null" && (@.type() != "number" '
                   '|| @.floor() != @ || @ > 9000000000000000 || @ < -9000000000000000))'')) not valid',
                   'device_days_' || c || '_list', c, c);
  end loop;
end $$;
