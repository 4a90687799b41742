-- One recording, one credit; a bounded cost per caller and day; bounded verdicts.
--
-- verify-images keeps with each verdict a digest of every frame's decoded
-- pixels (not of its bytes: a changed comment or metadata makes no frame
-- new). Verdicts that share a frame are graded from one recording: once one
-- of them has backed a day, none of the others backs another. A resend of the
-- same frames is graded afresh but earns no second day; frames sampled anew
-- (a re-analysis) or re-encoded differ in their pixels and count as new.

alter table public.grading_verdicts add column if not exists frame_digests text[] not null default '{}';
create index if not exists grading_verdicts_frame_digests on public.grading_verdicts using gin (frame_digests);

-- The verdicts' values, bounded as every other table's (rows stored before keep standing).
do $$
begin
  if not exists (select 1 from pg_constraint where conname = 'grading_verdicts_candidates_size') then
    alter table public.grading_verdicts add constraint grading_verdicts_candidates_size
      check (octet_length(candidates::text) <= 131072 and
             (jsonb_typeof(candidates) <> 'array' or jsonb_array_length(candidates) <= 200)) not valid;
    alter table public.grading_verdicts add constraint grading_verdicts_verdict_size
      check (octet_length(verdict::text) <= 65536) not valid;
    alter table public.grading_verdicts add constraint grading_verdicts_matched_habit_id_size
      check (char_length(matched_habit_id) <= 100) not valid;
    alter table public.grading_verdicts add constraint grading_verdicts_frame_digests_size
      check (cardinality(frame_digests) <= 48 and octet_length(array_to_string(frame_digests, '')) <= 48 * 64) not valid;
  end if;
end $$;

create or replace function private.credit_recorded_day(record uuid, who uuid, habit uuid, at timestamptz)
returns boolean
language plpgsql security definer set search_path = '' as $$
declare
  credit private.verified_days;
  stored public.verification_records;
  chosen uuid;
begin
  if who is distinct from auth.uid() or habit is null or at is null then
    return false;
  end if;
  select * into credit from private.verified_days d where d.record_id = record;
  select * into stored from public.verification_records r where r.id = record;
  -- The stored row verified for this same habit: a re-upload of its day.
  if stored.id is not null and stored.user_id = who and stored.is_verified and stored.habit_id = habit then
    if credit.record_id is null then
      -- Stored verified before this rule: its day is the one it holds now.
      insert into private.verified_days (record_id, user_id, habit_id, day_at, by_verdict)
      values (record, who, habit, stored."timestamp", false);
      credit := row(record, who, habit, stored."timestamp", false)::private.verified_days;
    end if;
    if credit.user_id = who and credit.habit_id = habit
       and abs(extract(epoch from at - credit.day_at)) < 86400 then
      return true;
    end if;
  elsif credit.record_id is not null and credit.by_verdict and credit.user_id = who and credit.habit_id = habit
        and abs(extract(epoch from at - credit.day_at)) < 86400 then
    -- A verdict's day back again (the row was withdrawn and recorded anew).
    return true;
  end if;
  -- One writer of the user's credits at a time: the second counts what the first spent.
  perform private.take_turn('credit:' || who::text);
  select v.id into chosen from public.grading_verdicts v
   where v.user_id = who and lower(v.matched_habit_id) = lower(habit::text)
     and not exists (select 1 from private.spent_verdicts s where s.verdict_id = v.id)
     -- Verdicts graded from a frame in common are one recording's: one credit.
     and not exists (select 1 from private.spent_verdicts s join public.grading_verdicts w on w.id = s.verdict_id
                      where w.user_id = who and w.frame_digests && v.frame_digests)
     and v.graded_at >= at - interval '36 hours' and v.graded_at <= at + interval '4 days'
   order by v.graded_at, v.id
   limit 1
   for update;
  if chosen is null then
    return false;
  end if;
  insert into private.spent_verdicts (verdict_id, record_id) values (chosen, record);
  insert into private.verified_days (record_id, user_id, habit_id, day_at, by_verdict)
  values (record, who, habit, at, true)
  on conflict (record_id) do update
    set user_id = excluded.user_id, habit_id = excluded.habit_id, day_at = excluded.day_at, by_verdict = true;
  return true;
end $$;
revoke all on function private.credit_recorded_day(uuid, uuid, uuid, timestamptz) from public;
grant execute on function private.credit_recorded_day(uuid, uuid, uuid, timestamptz) to authenticated;

-- Each grading verify-images asks the model for, counted before it asks: at
-- most 200 a user in a day (UTC), far above what a person records; past it
-- the function answers 429 with this refusal's sentence. Only the backend
-- writes and reads here; a user's rows older than two days go as they add one.
create table if not exists public.grading_calls (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users(id) on delete cascade,
  called_at timestamptz not null default now()
);
create index if not exists grading_calls_by_user on public.grading_calls (user_id, called_at);
alter table public.grading_calls enable row level security;
revoke all on public.grading_calls from anon, authenticated;
grant all on public.grading_calls to service_role;

create or replace function private.keep_grading_budget() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  day_start timestamptz := date_trunc('day', now() at time zone 'utc') at time zone 'utc';
  per_day constant integer := 200;
begin
  perform private.take_turn('grading:' || new.user_id::text);
  new.called_at := now();
  delete from public.grading_calls c where c.user_id = new.user_id and c.called_at < day_start - interval '1 day';
  if (select count(*) from public.grading_calls c where c.user_id = new.user_id and c.called_at >= day_start)
     >= per_day then
    raise exception 'Today''s % gradings are used up; try again after % UTC.', per_day,
      to_char((day_start + interval '1 day') at time zone 'utc', 'YYYY-MM-DD HH24:MI')
      using errcode = '53400';
  end if;
  return new;
end $$;
revoke all on function private.keep_grading_budget() from public;
drop trigger if exists grading_budget on public.grading_calls;
create trigger grading_budget before insert on public.grading_calls
  for each row execute function private.keep_grading_budget();
