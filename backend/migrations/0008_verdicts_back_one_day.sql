-- A verdict backs one day of one habit, and a recorded habit's day is
-- verified only with one, whatever the order of writes: a verification row
-- names a habit of its user that exists; the first verified row a verdict
-- backs uses it up; a verified row moved to another day needs that day's
-- verdict; a habit that becomes a recorded one (a switch back from manual, or
-- created after its rows) takes the credit off its rows no verdict backs.
-- Replaces public.verified_only_on_evidence() of 0006.

-- The verification record each used verdict was used up by; a verdict not
-- here is not used yet. Beside the verdicts, which stay as they were given.
create table if not exists private.spent_verdicts (
  verdict_id uuid primary key references public.grading_verdicts(id) on delete cascade,
  record_id uuid not null
);
alter table private.spent_verdicts enable row level security;
revoke all on private.spent_verdicts from public;

-- The day each verified record of a recorded habit was credited for: the
-- moment it was verified at (a verdict's, or a row stored verified before
-- this rule), which a later upload may shift by less than a day but never
-- walk further. Kept apart from the rows, so the API reads no new key, and
-- it outlives a deleted row: the same record back on its day needs nothing new.
create table if not exists private.verified_days (
  record_id uuid primary key,
  user_id uuid not null,
  habit_id uuid not null,
  day_at timestamptz not null,
  by_verdict boolean not null
);
alter table private.verified_days enable row level security;
revoke all on private.verified_days from public;

-- Whether a recorded habit's verified record may stand: credited before for
-- this habit less than a day from that moment (a verdict's credit, or a row
-- stored verified under it), or backed now by an unused verdict of its user
-- for that habit graded from 36 hours before to four days after its moment,
-- which it then uses up. Only for the caller's own record.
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
  select v.id into chosen from public.grading_verdicts v
   where v.user_id = who and lower(v.matched_habit_id) = lower(habit::text)
     and not exists (select 1 from private.spent_verdicts s where s.verdict_id = v.id)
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

-- Whether a habit is the caller's own (and recorded), read past the habits'
-- own rules; nobody learns of another user's habits through it.
create or replace function private.habit_of(who uuid, habit uuid, recorded out boolean, found out boolean)
language sql stable security definer set search_path = '' as $$
  select coalesce(bool_or(public.habit_is_recorded(h.verification_method_type)), false), count(*) > 0
    from public.habits h where h.id = habit and h.user_id = who and who = auth.uid()
$$;
revoke all on function private.habit_of(uuid, uuid) from public;
grant execute on function private.habit_of(uuid, uuid) to anon, authenticated;

-- Every row the API writes names a habit of its writer that exists; a
-- verified day of a recorded habit stands only on a verdict (above). The
-- backend's own writes are not held to it.
create or replace function public.verified_only_on_evidence() returns trigger
language plpgsql set search_path = '' as $$
declare
  habit record;
begin
  if not public.from_the_api() then
    return new;
  end if;
  select * into habit from private.habit_of(new.user_id, new.habit_id);
  if not habit.found then
    raise exception 'a verification row names a habit of its user that exists' using errcode = '42501';
  end if;
  if not coalesce(new.is_verified, false) or not habit.recorded then
    return new;
  end if;
  if private.credit_recorded_day(new.id, new.user_id, new.habit_id, new."timestamp") then
    return new;
  end if;
  raise exception 'a recorded habit is verified only by a passing grade of its recording' using errcode = '42501';
end $$;

-- A habit whose evidence becomes a recording (created so, or switched back
-- from a kind its user's word credits) keeps the credit only on the days a
-- verdict backs: its other verified rows are its user's word no longer.
create or replace function private.recorded_days_need_verdicts() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  if not public.habit_is_recorded(new.verification_method_type)
     or (tg_op = 'UPDATE' and old.id = new.id and old.user_id = new.user_id
         and public.habit_is_recorded(old.verification_method_type)) then
    return null;
  end if;
  update public.verification_records r set is_verified = false
   where r.user_id = new.user_id and r.habit_id = new.id and r.is_verified
     and not exists (select 1 from private.verified_days d
                      where d.record_id = r.id and d.by_verdict and d.habit_id = r.habit_id
                        and abs(extract(epoch from r."timestamp" - d.day_at)) < 86400);
  -- What was credited by the user's word is not carried into a recorded kind.
  delete from private.verified_days d where d.habit_id = new.id and d.user_id = new.user_id and not d.by_verdict;
  return null;
end $$;
revoke all on function private.recorded_days_need_verdicts() from public;

drop trigger if exists recorded_days_need_verdicts on public.habits;
create trigger recorded_days_need_verdicts after insert or update of id, user_id, verification_method_type
  on public.habits for each row execute function private.recorded_days_need_verdicts();
