-- What a hosted backend of this kind gives a database before any migration,
-- as the local backend gives it to its own PostgreSQL (and the tests to
-- theirs): the API's roles; auth's users, with auth.uid()/auth.jwt() read
-- from the request's claims (request.jwt.claims, set for each request from
-- the caller's token); realtime's send and topic over realtime.messages.
--
-- Broadcasts are the backend's own: realtime.send runs only for the
-- database's owner and the functions it owns (the migrations' triggers are
-- security definer), never for an API role; and a caller sees a stored
-- message only of the channel it is joining (realtime.topic()), whatever the
-- migrations' join rules let it join. Every statement here may run again on
-- a database that has them.
set client_min_messages = warning;

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then create role anon nologin; end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then create role authenticated nologin; end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin bypassrls;
  end if;
end $$;

grant usage on schema public to anon, authenticated, service_role;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated, service_role;

-- The accounts. Only the database's owner (the local backend's auth API)
-- reads or writes them; the API roles reach them through the migrations'
-- own functions.
create table if not exists auth.users (
  id uuid primary key default gen_random_uuid(),
  email text unique,
  created_at timestamptz not null default now()
);
alter table auth.users add column if not exists encrypted_password text;
alter table auth.users add column if not exists phone text;
alter table auth.users add column if not exists email_confirmed_at timestamptz;
alter table auth.users add column if not exists pending_email text;
revoke all on auth.users from public, anon, authenticated, service_role;

-- The auth API's own state: refresh tokens, and one-use codes and links (a
-- mailed code by address, a link's hash, a proof-key code), each with the
-- one or two values it stands for.
create table if not exists auth.refresh_tokens (
  token text primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now()
);
create table if not exists auth.one_time_tokens (
  kind text not null,
  key text not null,
  first text not null,
  second text not null default '',
  created_at timestamptz not null default now(),
  primary key (kind, key)
);
revoke all on auth.refresh_tokens, auth.one_time_tokens from public, anon, authenticated, service_role;

-- What the local backend notes of its own data: an earlier release's store carried over once.
create schema if not exists vantry_local;
revoke all on schema vantry_local from public;
create table if not exists vantry_local.carried_over (
  file text primary key,
  at timestamptz not null default now()
);

create or replace function auth.jwt() returns jsonb language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

create or replace function auth.uid() returns uuid language sql stable as $$
  select nullif(auth.jwt() ->> 'sub', '')::uuid
$$;

create or replace function auth.role() returns text language sql stable as $$
  select auth.jwt() ->> 'role'
$$;

create schema if not exists realtime;
grant usage on schema realtime to anon, authenticated, service_role;

create table if not exists realtime.messages (
  id bigserial primary key,
  topic text not null,
  extension text not null,
  event text,
  payload jsonb,
  private boolean not null default true,
  inserted_at timestamptz not null default now()
);
-- The channel a join asks for, as the realtime server sets it while it checks the join.
create or replace function realtime.topic() returns text language sql stable as $$
  select nullif(current_setting('realtime.topic', true), '')
$$;

-- A join is checked by selecting from it as the caller; nobody writes it but the owner.
revoke all on realtime.messages from public, anon, authenticated, service_role;
grant select on realtime.messages to anon, authenticated;
alter table realtime.messages enable row level security;
drop policy if exists host_joining_channel_only on realtime.messages;
create policy host_joining_channel_only on realtime.messages as restrictive for select
  using (topic = realtime.topic());

create or replace function realtime.send(payload jsonb, event text, topic text, private boolean default true)
returns void language sql security definer set search_path = '' as $$
  insert into realtime.messages (topic, extension, event, payload, private)
  values (topic, 'broadcast', event, payload, private)
$$;
revoke all on function realtime.send(jsonb, text, text, boolean) from public, anon, authenticated, service_role;

-- Each broadcast wakes the realtime server, which reads it by its id.
create or replace function realtime.wake_listeners() returns trigger
language plpgsql set search_path = '' as $$
begin
  perform pg_notify('realtime_messages', new.id::text);
  return null;
end $$;
revoke all on function realtime.wake_listeners() from public, anon, authenticated, service_role;
drop trigger if exists wake_listeners on realtime.messages;
create trigger wake_listeners after insert on realtime.messages
  for each row execute function realtime.wake_listeners();
