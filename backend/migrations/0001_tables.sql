-- The tables the app reads and writes, with their keys, defaults and the
-- backend's own values (profile at sign-up, wallet versions, the house
-- account's countersignature, a contract's rows going with it).
-- Needs the host's auth schema (auth.users, auth.uid()).

create extension if not exists pgcrypto;

-- Accounts and friends --------------------------------------------------------

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  username text,
  is_dev boolean,
  created_at timestamptz not null default now()
);

-- Every account gets its profile when it signs up, named by its e-mail.
create function public.create_profile_for_new_user() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  insert into public.profiles (id, username) values (new.id, new.email) on conflict (id) do nothing;
  return new;
end $$;

create trigger profile_at_sign_up after insert on auth.users
  for each row execute function public.create_profile_for_new_user();

create table public.friend_requests (
  id uuid primary key default gen_random_uuid(),
  from_user uuid not null,
  to_user uuid not null,
  from_username text,
  to_username text,
  created_at timestamptz not null default now(),
  seen_at timestamptz,
  constraint friend_request_to_another check (from_user <> to_user)
);
create index friend_requests_from on public.friend_requests (from_user);
create index friend_requests_to on public.friend_requests (to_user);

create table public.friends (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  friend_id uuid not null,
  user_username text,
  friend_username text,
  user_nickname text,
  friend_nickname text,
  created_at timestamptz not null default now(),
  constraint friend_is_another check (user_id <> friend_id)
);
create index friends_by_user on public.friends (user_id, friend_id);
create index friends_by_friend on public.friends (friend_id, user_id);

create table public.app_presence (
  user_id uuid primary key,
  last_seen_at timestamptz not null default now()
);

create table public.pokes (
  id uuid primary key default gen_random_uuid(),
  from_user_id uuid not null,
  to_user_id uuid not null,
  from_username text,
  habit_id text,
  habit_name text,
  message text,
  created_at timestamptz not null default now(),
  seen_at timestamptz,
  pushed_at timestamptz
);
create index pokes_to on public.pokes (to_user_id, created_at);
create index pokes_from on public.pokes (from_user_id, created_at);

create table public.feedback_messages (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  user_email text,
  from_developer boolean not null default false,
  body text not null,
  created_at timestamptz not null default now(),
  seen_at timestamptz
);
create index feedback_by_user on public.feedback_messages (user_id, created_at);

-- Habits and what records them ------------------------------------------------

create table public.habits (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  template_name text,
  icon text,
  color text,
  config_value text,
  verification_method_name text,
  verification_method_icon text,
  verification_method_type text,
  step_goal integer,
  location_latitude double precision,
  location_longitude double precision,
  location_name text,
  location_radius double precision,
  places jsonb,
  is_completed_today boolean not null default false,
  streak integer not null default 0,
  last_completed_date timestamptz,
  created_at timestamptz not null default now(),
  today_water_ml integer,
  today_water_at timestamptz,
  supplements_taken jsonb,
  supplements_taken_day timestamptz
);
create index habits_by_user on public.habits (user_id, created_at);

create table public.user_habits (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  template_name text,
  icon text,
  color text,
  config_value text,
  verification_method jsonb,
  step_goal integer,
  location_lat double precision,
  location_lng double precision,
  screen_time_minutes integer,
  streak integer not null default 0,
  last_completed_date timestamptz,
  created_at timestamptz not null default now()
);
create index user_habits_by_user on public.user_habits (user_id);

create table public.verification_records (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  habit_id uuid,
  "timestamp" timestamptz not null default now(),
  is_verified boolean not null default false
);
create index verification_records_by_user on public.verification_records (user_id, "timestamp");

create table public.day_reports (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  day date not null,
  recordings jsonb not null default '[]',
  sleep_start timestamptz,
  wake_at timestamptz,
  naps jsonb not null default '[]',
  water_oz integer
);
create index day_reports_by_user_day on public.day_reports (user_id, day);

create table public.habit_entries (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  habit_id uuid,
  day date not null,
  amount double precision,
  target double precision,
  device_id text,
  created_at timestamptz not null default now()
);
create index habit_entries_by_user_day on public.habit_entries (user_id, day);

-- Waivers ---------------------------------------------------------------------

create table public.delay_waivers (
  id uuid primary key default gen_random_uuid(),
  from_user_id uuid not null,
  to_user_id uuid not null,
  from_username text,
  target text,
  subject text,
  detail text,
  lands_at text,
  message text,
  created_at timestamptz not null default now(),
  seen_at timestamptz,
  decided_at timestamptz,
  approved boolean not null default false
);
create index delay_waivers_from on public.delay_waivers (from_user_id);
create index delay_waivers_to on public.delay_waivers (to_user_id);

-- Carrots: wallets, bookings, stakes ------------------------------------------

create table public.wallets (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null unique,
  balance_cents bigint not null default 0,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  sync_version bigint not null default 0
);

-- Every change is a new version, so a write based on a stale one matches nothing.
create function public.bump_wallet_version() returns trigger
language plpgsql set search_path = '' as $$
begin
  new.sync_version := old.sync_version + 1;
  new.updated_at := now();
  return new;
end $$;

create trigger wallet_versions before update on public.wallets
  for each row execute function public.bump_wallet_version();

create table public.carrots_transactions (
  id uuid primary key,
  user_id uuid not null,
  amount_cents bigint not null,
  type text,
  description text,
  created_at timestamptz not null default now()
);
create index carrots_transactions_by_user on public.carrots_transactions (user_id, created_at);

create table public.daily_habit_logs (
  id uuid primary key default gen_random_uuid(),
  commitment_id text,
  user_id uuid not null,
  date date,
  hit boolean,
  verified_via text,
  created_at timestamptz not null default now()
);
create index daily_habit_logs_by_user on public.daily_habit_logs (user_id, date);

create table public.habit_stakes (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  habit_id text,
  status text,
  carrots_amount_cents bigint,
  created_at timestamptz not null default now()
);
create index habit_stakes_by_user on public.habit_stakes (user_id);

-- Money contracts ---------------------------------------------------------------

create table public.friend_contracts (
  id uuid primary key default gen_random_uuid(),
  proposer_id uuid not null,
  signer_id uuid not null,
  proposer_username text,
  period_start text,
  period_end text,
  time_zone text,
  message text,
  created_at timestamptz not null default now(),
  withdrawn_at timestamptz,
  declined_at timestamptz,
  constraint contract_with_another check (proposer_id <> signer_id)
);
create index friend_contracts_proposer on public.friend_contracts (proposer_id);
create index friend_contracts_signer on public.friend_contracts (signer_id);

create table public.friend_contract_lines (
  id uuid primary key default gen_random_uuid(),
  contract_id uuid not null references public.friend_contracts (id) on delete cascade,
  user_id uuid,
  habit_id text,
  habit_name text,
  habit_goal text,
  verification_method text,
  rate_cents bigint,
  edit_delay_seconds integer,
  block_delay_seconds integer,
  blocked_items jsonb,
  created_at timestamptz not null default now()
);
create index friend_contract_lines_by_contract on public.friend_contract_lines (contract_id);

create table public.friend_contract_signatures (
  contract_id uuid not null references public.friend_contracts (id) on delete cascade,
  user_id uuid not null,
  strokes jsonb,
  signed_at timestamptz,
  held_at timestamptz,
  primary key (contract_id, user_id)
);

-- A signature stays the signature of its contract and signer.
create function public.keep_signature_key() returns trigger
language plpgsql set search_path = '' as $$
begin
  if new.contract_id <> old.contract_id or new.user_id <> old.user_id then
    raise exception 'a signature cannot move to another contract or signer' using errcode = '42501';
  end if;
  return new;
end $$;

create trigger signature_key before update on public.friend_contract_signatures
  for each row execute function public.keep_signature_key();

-- The house account countersigns a contract with it once the proposer's
-- signature is held; the app never writes that signature itself.
create function public.house_countersigns() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
  house constant uuid := '00000000-0000-4000-8000-000000000001';
begin
  if new.held_at is null then
    return new;
  end if;
  insert into public.friend_contract_signatures (contract_id, user_id, strokes, signed_at, held_at)
  select c.id, c.signer_id, null, now(), now()
    from public.friend_contracts c
   where c.id = new.contract_id and c.signer_id = house and c.proposer_id = new.user_id
  on conflict (contract_id, user_id) do nothing;
  return new;
end $$;

create trigger house_countersignature after insert or update of held_at on public.friend_contract_signatures
  for each row execute function public.house_countersigns();

create table public.friend_contract_exceptions (
  id uuid primary key default gen_random_uuid(),
  contract_id uuid not null references public.friend_contracts (id) on delete cascade,
  asker_id uuid not null,
  answerer_id uuid,
  asker_username text,
  day text,
  reason text,
  created_at timestamptz not null default now(),
  decided_at timestamptz,
  approved boolean not null default false
);
create index friend_contract_exceptions_by_contract on public.friend_contract_exceptions (contract_id);

-- The party that did not ask answers: the backend names them, whatever the insert said.
create function public.name_exception_answerer() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  select case when c.proposer_id = new.asker_id then c.signer_id else c.proposer_id end
    into new.answerer_id
    from public.friend_contracts c where c.id = new.contract_id;
  return new;
end $$;

create trigger exception_answerer before insert on public.friend_contract_exceptions
  for each row execute function public.name_exception_answerer();

-- The network filter ------------------------------------------------------------

create table public.filter_devices (
  user_id uuid not null,
  device_id text not null,
  platform text,
  attestation text,
  unenrolled_at timestamptz,
  retired_at timestamptz,
  name text,
  created_at timestamptz not null default now(),
  primary key (user_id, device_id)
);

create table public.filter_uptime_events (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  device_id text not null,
  platform text,
  kind text not null,
  stop_reason text,
  client_at timestamptz,
  created_at timestamptz not null default now()
);
create index filter_uptime_events_by_user on public.filter_uptime_events (user_id, device_id, client_at);

create table public.filter_configs (
  user_id uuid primary key,
  device_id text,
  block_set jsonb,
  updated_at timestamptz not null default now()
);

create table public.filter_subscriptions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  commitment_id text,
  stake_cents bigint,
  month integer,
  year integer,
  status text,
  block_set jsonb,
  created_at timestamptz not null default now()
);
create index filter_subscriptions_by_user on public.filter_subscriptions (user_id, year, month);

create table public.filter_traffic_blocks (
  user_id uuid not null,
  device_id text not null,
  platform text,
  block_start timestamptz not null,
  distinct_domain_count integer,
  total_query_count integer,
  unlocked_seconds integer,
  primary key (user_id, device_id, block_start)
);

create table public.device_days (
  user_id uuid not null,
  device_id text not null,
  platform text,
  day date not null,
  unlocked_seconds integer,
  distinct_domains integer,
  steps integer,
  steps_quarter jsonb,
  primary key (user_id, device_id, day)
);

create table public.activity_hours (
  user_id uuid not null,
  device_id text not null,
  platform text,
  hour_start timestamptz not null,
  steps integer,
  primary key (user_id, device_id, hour_start)
);

-- Rows the two filter-status procedures answer besides those they derive
-- from devices and events (a device's history kept by the backend itself).
create table public.filter_status_history (
  user_id uuid not null,
  device_id text not null,
  platform text,
  at timestamptz not null,
  is_on boolean not null,
  reason text
);
create index filter_status_history_by_user on public.filter_status_history (user_id, at);

create table public.filter_device_statuses (
  user_id uuid not null,
  device_id text not null,
  platform text,
  is_on boolean not null default false,
  signed_out boolean not null default false,
  last_off_at timestamptz,
  last_event_at timestamptz,
  enrolled_at timestamptz,
  retired_at timestamptz,
  name text
);
create index filter_device_statuses_by_user on public.filter_device_statuses (user_id, device_id);

-- The filter catalogue every copy of the app merges; written by the developers.
create table public.filter_catalog (
  version integer primary key,
  catalog jsonb not null,
  created_at timestamptz not null default now()
);
