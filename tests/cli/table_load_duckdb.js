// Loads vortel-table's output into DuckDB with the definition --schema
// wrote, as docs/vortel-table.md shows (COPY ... FROM), and the expected rows (INSERT
// statements on standard input) into a second database with the same
// definition; runs the same aggregate SQL on both and prints
// [loaded, expected] as JSON.
//
//   node table_load_duckdb.js SCHEMA DATA FORM AGGREGATE_SQL < inserts.sql
'use strict';
const fs = require('fs');
const path = require('path');

const modules = path.join(process.env.VORTEL_SOURCE || '', '.cache', 'npm', 'node_modules', '@duckdb', 'node-api');
const { DuckDBInstance } = require(modules);

async function database(schema, statements) {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  await connection.run(schema);
  for (const statement of statements)
    await connection.run(statement);
  return connection;
}

async function main() {
  const [schemaPath, data, form, aggregate] = process.argv.slice(2);
  const schema = fs.readFileSync(schemaPath, 'utf8');
  const table = /CREATE TABLE ("(?:[^"]|"")*")/.exec(schema)[1];
  const quotedPath = "'" + data.replace(/'/g, "''") + "'";
  const copy = form === 'csv' ? `COPY ${table} FROM ${quotedPath} (FORMAT csv, HEADER)`
                              : `COPY ${table} FROM ${quotedPath} (FORMAT json)`;
  const inserts = fs.readFileSync(0, 'utf8').split('\n').filter((line) => line !== '');
  const results = [];
  for (const connection of [await database(schema, [copy]), await database(schema, inserts)]) {
    const reader = await connection.runAndReadAll(aggregate);
    results.push(reader.getRowsJson()[0].map((v) => (v === null ? null : String(v))));
  }
  process.stdout.write(JSON.stringify(results));
}

main().catch((error) => {
  process.stderr.write(String(error && error.message ? error.message : error) + '\n');
  process.exit(1);
});
