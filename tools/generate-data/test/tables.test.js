'use strict';
// The hand tables and what the generator makes of them, on small made-up rows: node --test.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');

const { parseTable, readTable } = require('../lib/tables');
const { readOverlays, readNewCodes, applyComplexes, OVERLAY_COLUMNS, NEW_CODE_COLUMNS } = require('../lib/complexes');
const { readSpellings, applyPlaces, SPELLING_COLUMNS, PLACE_COLUMNS } = require('../lib/place-names');
const { readCountryNames, countryParts, packNames, NAME_COLUMNS } = require('../lib/countries');
const { areaCodeEntries } = require('../lib/area-codes');
const { layOut } = require('../lib/layout');

const URL = 'https://example.org/page';
const table = (columns, ...rows) => [columns.join('\t'), ...rows.map((r) => r.join('\t'))].join('\n');
const rows = (columns, ...cells) => parseTable(table(columns, ...cells), columns, 'test.tsv');

// A geography as exchanges.js gives it: { whole, places: Map("place|region" -> place) }.
function geo(whole, places = []) {
  return {
    whole,
    places: new Map(places.map(([place, region, exchanges]) => [`${place}|${region ?? ''}`, { place, region, exchanges }])),
  };
}
const planOf = (...codes) => codes.map(([npa, region]) => ({ npa, geographic: [region], services: new Map() }));

test('tables: comments, the header, the columns and a source address on every row', () => {
  const text = ['# a comment', '', 'code\tparents\tscope\tsource', '# another', `346\t713 281\t\t${URL}`].join('\n');
  assert.deepEqual(parseTable(text, OVERLAY_COLUMNS, 'o.tsv').map((r) => [r.code, r.parents, r.scope, r.line]),
    [['346', '713 281', '', 5]]);
  assert.throws(() => parseTable('code\tparents\tsource\n', OVERLAY_COLUMNS, 'o.tsv'), /o.tsv line 1: the header/);
  assert.throws(() => parseTable(table(OVERLAY_COLUMNS, ['346', '713', URL]), OVERLAY_COLUMNS, 'o.tsv'),
    /line 2: 3 columns, 4 expected/);
  assert.throws(() => rows(OVERLAY_COLUMNS, ['346', '713', '', 'wikipedia']), /source must be the address/);
  assert.deepEqual(readTable('none.tsv', OVERLAY_COLUMNS, fs.mkdtempSync(path.join(os.tmpdir(), 'tables-'))), []);
});

test('a name longer than a line or not plain ASCII stops the generator', () => {
  const long = 'A place whose name is longer than 32';
  assert.throws(() => readSpellings(rows(SPELLING_COLUMNS, ['Saint Paul', 'MN', long, URL])), /longer than the 32/);
  assert.throws(() => applyPlaces(new Map([[631, geo(null)]]), rows(PLACE_COLUMNS, ['631', 'NY', long, URL])),
    /longer than the 32/);
  assert.throws(() => readCountryNames(rows(NAME_COLUMNS, ['NL', 'Netherlands', `Holland; ${long}`, 'why', URL])),
    /longer than the 32/);
  assert.throws(() => readCountryNames(rows(NAME_COLUMNS, ['TR', 'Türkiye', '', 'why', URL])), /plain ASCII/);
  assert.throws(() => readCountryNames(rows(NAME_COLUMNS, ['TR', 'Turkiye', 'Turkey', '', URL])), /say why/);
});

test('an overlay gets the places of its complex; a row whose codes lie in different regions fails', () => {
  const geography = new Map([
    [713, geo({ regions: ['TX'] }, [['Houston', 'TX', 50], ['Pasadena', 'TX', 5]])],
    [281, geo({ regions: ['TX'] }, [['Houston', 'TX', 20], ['Katy', 'TX', 9]])],
    [346, geo({ regions: ['TX'] })],
    [212, geo({ regions: ['NY'] }, [['New York', 'NY', 80]])],
  ]);
  const plan = planOf([212, 'US'], [281, 'US'], [346, 'US'], [713, 'US']);
  const overlays = readOverlays(rows(OVERLAY_COLUMNS, ['346', '713 281', '', URL]));
  const applied = applyComplexes(geography, plan, overlays, []);
  assert.deepEqual([...applied.geography.get(346).places.values()].map((p) => [p.place, p.exchanges]),
    [['Houston', 70], ['Pasadena', 5], ['Katy', 9]]);
  const [entry] = areaCodeEntries(planOf([346, 'US']), applied.geography);
  assert.equal(entry.state, 'TX');
  assert.deepEqual(entry.parts.map((p) => p.text), ['Houston', 'Katy', 'Pasadena']);

  const disagree = readOverlays(rows(OVERLAY_COLUMNS, ['346', '713 212', '', URL]));
  assert.throws(() => applyComplexes(geography, plan, disagree, []), /test.tsv line 2: 346 is in TX but 212 in NY/);
  const notInPlan = readOverlays(rows(OVERLAY_COLUMNS, ['621', '713', '', URL]));
  assert.throws(() => applyComplexes(geography, plan, notInPlan, []), /621 is no area code in the pinned metadata/);
  assert.throws(() => readOverlays(rows(OVERLAY_COLUMNS, ['346', '713', 'citywide', URL])), /scope/);
  assert.throws(() => readOverlays(rows(OVERLAY_COLUMNS, ['346', '346 713', '', URL])), /cannot overlay itself/);
});

test('an overlay names the first place of each code it overlays first', () => {
  const geography = new Map([
    [301, geo({ regions: ['MD'] }, [['Bethesda', 'MD', 10], ['Silver Spring', 'MD', 8]])],
    [240, geo({ regions: ['MD'] }, [['Frederick', 'MD', 5], ['Rockville', 'MD', 4]])],
    [227, geo({ regions: ['MD'] })],
  ]);
  const overlays = readOverlays(rows(OVERLAY_COLUMNS, ['227', '301 240', '', URL]));
  const applied = applyComplexes(geography, planOf([227, 'US'], [240, 'US'], [301, 'US']), overlays, []);
  const [entry] = areaCodeEntries(planOf([227, 'US']), applied.geography);
  assert.deepEqual(entry.parts.map((p) => p.text), ['Bethesda', 'Frederick', 'Silver Spring', 'Rockville']);
});

test('a statewide complex says so and names its main places', () => {
  const geography = new Map([
    [208, geo({ regions: ['ID'] }, [['Boise', 'ID', 44], ['Idaho Falls', 'ID', 15], ['Nampa', 'ID', 11]])],
    [986, geo({ regions: ['ID'] })],
  ]);
  const overlays = readOverlays(rows(OVERLAY_COLUMNS, ['986', '208', 'statewide', URL]));
  const applied = applyComplexes(geography, planOf([208, 'US'], [986, 'US']), overlays, []);
  const entries = areaCodeEntries(planOf([208, 'US'], [986, 'US']), applied.geography);
  // The places the overlay borrows earn it no continuation lines: its parent lists them.
  const { lines } = layOut(entries, 4);
  assert.deepEqual(lines, ['2081IDBoise, Idaho Falls, Nampa', '9861IDIdaho statewide: Boise']);
  assert.deepEqual(layOut([entries[1]], 1).lines, ['9861IDIdaho statewide: Boise']);
});

test('a statewide lead that leaves no room for a place takes the short form or a line of its own', () => {
  const geography = new Map([
    [306, geo({ regions: ['SK'] }, [['Saskatoon', 'SK', 30], ['Regina', 'SK', 20]])],
    [639, geo({ regions: ['SK'] })],
    [709, geo({ regions: ['NL'] }, [["St. John's", 'NL', 9]])],
    [879, geo({ regions: ['NL'] })],
    [403, geo({ regions: ['AB'] }, [['Calgary', 'AB', 150], ['Red Deer', 'AB', 15]])],
    [780, geo({ regions: ['AB'] }, [['Edmonton', 'AB', 104]])],
    [587, geo({ regions: ['AB'] })],
  ]);
  const overlays = readOverlays(rows(OVERLAY_COLUMNS, ['639', '306', 'statewide', URL],
    ['879', '709', 'statewide', URL], ['587', '403 780', 'statewide', URL]));
  const plan = planOf([306, 'CA'], [403, 'CA'], [587, 'CA'], [639, 'CA'], [709, 'CA'], [780, 'CA'], [879, 'CA']);
  const applied = applyComplexes(geography, plan, overlays, []);
  const { lines } = layOut(areaCodeEntries(planOf([587, 'CA'], [639, 'CA'], [879, 'CA']), applied.geography), 4);
  // Alberta's lead is the short one because it leaves room for the first place of each parent.
  assert.deepEqual(lines, ['5872ABAll Alberta: Calgary, Edmonton', '6392SKAll Saskatchewan: Saskatoon',
    '8792NLAll Newfoundland and Labrador:', "8792ZZSt. John's"]);
});

test('a new code counts from its in-service date on, with the places of its parents', () => {
  const newRows = rows(NEW_CODE_COLUMNS,
    ['621', 'TX', '713', '2025-06-01', URL], ['945', 'TX', '713', '2027-01-01', URL]);
  const { added, leftOut } = readNewCodes(newRows, '2026-12-24');
  assert.deepEqual(added.map((c) => c.code), [621]);
  assert.deepEqual(leftOut.map((c) => [c.code, c.inService]), [[945, '2027-01-01']]);

  const geography = new Map([[713, geo({ regions: ['TX'] }, [['Houston', 'TX', 50]])], [212, geo({ regions: ['NY'] })]]);
  const plan = planOf([212, 'US'], [713, 'US']);
  const applied = applyComplexes(geography, plan, new Map(), added);
  assert.deepEqual(applied.plan.map((e) => e.npa), [212, 621, 713]);
  const entries = areaCodeEntries(applied.plan, applied.geography);
  assert.deepEqual(entries.map((e) => [e.code, e.kind, e.state, e.parts[0].text]),
    [['212', '1', 'NY', 'New York'], ['621', '1', 'TX', 'Houston'], ['713', '1', 'TX', 'Houston']]);

  const elsewhere = readNewCodes(rows(NEW_CODE_COLUMNS, ['621', 'NY', '713', '2025-06-01', URL]), '2026-12-24');
  assert.throws(() => applyComplexes(geography, plan, new Map(), elsewhere.added), /621 is in NY but 713 in TX/);
  const listed = readNewCodes(rows(NEW_CODE_COLUMNS, ['212', 'NY', '713', '2025-06-01', URL]), '2026-12-24');
  assert.throws(() => applyComplexes(geography, plan, new Map(), listed.added), /in the pinned metadata already/);
});

test('a code of several provinces gets one record per province, each with its places', () => {
  const geography = new Map([[867, geo({ regions: ['NT', 'NU', 'YT'] },
    [['Whitehorse', 'YT', 5], ['Yellowknife', 'NT', 4], ['Iqaluit', 'NU', 1], ['Watson Lake', null, 1]])]]);
  assert.throws(() => areaCodeEntries(planOf([867, 'CA']), geography), /must say where Watson Lake is/);
  applyPlaces(geography, rows(PLACE_COLUMNS, ['867', 'YT', 'Watson Lake', URL]));
  const entries = areaCodeEntries(planOf([867, 'CA']), geography);
  assert.deepEqual(entries.map((e) => [e.code, e.kind, e.state, e.parts.map((p) => p.text).join(', ')]), [
    ['867', '2', 'NT', 'Yellowknife'],
    ['867', '2', 'NU', 'Iqaluit'],
    ['867', '2', 'YT', 'Whitehorse, Watson Lake'],
  ]);
});

test('a hand-kept place the geocoding lacks leads the places', () => {
  const geography = new Map([[631, geo({ regions: ['NY'] }, [['Deer Park', 'NY', 9], ['Bay Shore', 'NY', 7]])]]);
  applyPlaces(geography, rows(PLACE_COLUMNS, ['631', 'NY', 'Suffolk County', URL]));
  const [entry] = areaCodeEntries(planOf([631, 'US']), geography);
  assert.deepEqual(entry.parts.map((p) => [p.text, p.mandatory]),
    [['Suffolk County', true], ['Deer Park', false], ['Bay Shore', false]]);
});

test('countries lead with their name, the first other name in brackets when it fits', () => {
  const names = readCountryNames(rows(NAME_COLUMNS,
    ['NL', '', 'Holland', 'why', URL],
    ['GB', 'United Kingdom', 'UK; Great Britain; England', 'why', URL],
    ['CD', 'DR Congo', 'Democratic Republic of the Congo', 'why', URL]));
  assert.deepEqual(countryParts('NL', names).map((p) => p.text), ['Netherlands (Holland)']);
  assert.deepEqual(countryParts('GB', names).map((p) => p.text), ['United Kingdom (UK)', 'Great Britain', 'England']);
  assert.deepEqual(countryParts('CD', names).map((p) => p.text), ['DR Congo', 'Democratic Republic of the Congo']);
  assert.deepEqual(countryParts('IT', names).map((p) => p.text), ['Italy']);
  assert.ok([...countryParts('GB', names), ...countryParts('NL', names)].every((p) => p.mandatory));
});

test('a long list of names is packed into few lines of at most 32 characters', () => {
  const texts = ['Saint Vincent and the Grenadines', 'Guam', 'Turks and Caicos Islands', 'Anguilla', 'Bermuda'];
  const { lines } = layOut([{ code: '1', kind: '3', state: 'YY', parts: packNames(texts) }], 10);
  assert.deepEqual(lines, ['1  3YYAnguilla, Bermuda', '1  3ZZGuam, Turks and Caicos Islands',
    '1  3ZZSaint Vincent and the Grenadines']);
});

test('the layout keeps within the record budget: optional lines give way, mandatory ones stop it', () => {
  const part = (text, weight, mandatory = false) => ({ text, weight, mandatory });
  const entries = [
    { code: '212', kind: '1', state: 'NY', parts: ['New York', 'Bronx', 'Queens'].map((t, i) => part(`${t} ${'x'.repeat(24)}`, 9 - i)) },
    { code: '44', kind: '3', state: 'YY', parts: [part('United Kingdom (UK)', 0, true), part('Great Britain, England, Wales', 0, true)] },
  ];
  assert.equal(layOut(entries, 4).lines.length, 4);
  assert.deepEqual(layOut(entries, 4).lines.map((l) => l.slice(0, 6)), ['2121NY', '2121ZZ', '44 3YY', '44 3ZZ']);
  assert.equal(layOut(entries, 3).lines.length, 3);
  assert.throws(() => layOut(entries, 2), /3 records are needed before any optional line, budget 2/);
});
