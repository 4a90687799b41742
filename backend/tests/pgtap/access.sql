-- The access-case table (backend/tests/access-cases.tsv), every case as its
-- caller under row-level security: the same table the local backend answers.
begin;
\set cases `cat :'backend'/tests/access-cases.tsv`
\set seed `cat :'backend'/tests/access-seed.json`
select access_test.seed(:'seed'::jsonb, '11111111-1111-4111-8111-111111111111', '22222222-2222-4222-8222-222222222222',
                        '33333333-3333-4333-8333-333333333333');

-- "<repeat N>TEXT</repeat>" is N copies of TEXT joined by commas: a large body in a short case.
-- Repeats nest: the innermost are copied first.
create function pg_temp.expanded(body text) returns text language plpgsql as $$
declare
  m text[];
  whole text;
begin
  loop
    m := regexp_match(body, '<repeat ([0-9]+)>([^<]*)</repeat>');
    if m is null then
      return body;
    end if;
    whole := '<repeat ' || m[1] || '>' || m[2] || '</repeat>';
    body := overlay(body placing array_to_string(array_fill(m[2], array[m[1]::int]), ',')
                    from strpos(body, whole) for length(whole));
  end loop;
end $$;

create temp table cases on commit drop as
  select n, f[1] as caller, f[2] as target, f[3] as operation, f[4] as filter, f[5] as body, f[7] as answer
    from (select n, string_to_array(replace(replace(replace(line, '{owner}', '11111111-1111-4111-8111-111111111111'),
                   '{friend}', '22222222-2222-4222-8222-222222222222'), '{stranger}', '33333333-3333-4333-8333-333333333333'),
                   E'\t') as f
            from regexp_split_to_table(:'cases', E'\n') with ordinality as l(line, n)
           where line <> '' and line not like '#%') parsed;

select plan((select count(*)::int from cases));
select is(access_test.run(case caller when 'owner' then '11111111-1111-4111-8111-111111111111'::uuid
                                      when 'friend' then '22222222-2222-4222-8222-222222222222'::uuid
                                      when 'stranger' then '33333333-3333-4333-8333-333333333333'::uuid end,
                          target, operation, filter, nullif(pg_temp.expanded(body), '')::jsonb),
          answer, format('line %s: %s %s %s %s %s', n, caller, operation, target, filter, body))
  from cases order by n;

select * from finish();
rollback;
