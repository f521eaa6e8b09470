'use strict';
// Place names as each place writes its own. The geocoding spells some places otherwise ("Saint
// Paul" for St. Paul, Minnesota), leaves the region of a few unsaid, and knows some areas by
// none of their names (Suffolk County for 631 and 934); two hand tables put that right.

const { codeList, nameCell } = require('./tables');
const { isKnownRegionCode } = require('./regions');

const SPELLING_COLUMNS = ['geocoded', 'region', 'written', 'source'];
const PLACE_COLUMNS = ['code', 'region', 'place', 'source'];

function checkRegion(row) {
  if (!isKnownRegionCode(row.region)) throw new Error(`${row.at}: "${row.region}" is no state or province`);
}

// "place|region" as the geocoding spells it, to the place's own spelling.
function readSpellings(rows) {
  const spellings = new Map();
  for (const row of rows) {
    checkRegion(row);
    const key = `${row.geocoded}|${row.region}`;
    if (spellings.has(key)) throw new Error(`${row.at}: ${row.geocoded} ${row.region} has a row already`);
    spellings.set(key, nameCell(row.written, row.at));
  }
  return spellings;
}

// Puts each row's place into its code's geography: a place the geocoding names without a region
// gets the row's region; any other is added ahead of the geocoded places.
function applyPlaces(geography, rows) {
  for (const row of rows) {
    checkRegion(row);
    const [code, ...more] = codeList(row.code, row.at);
    if (code === undefined || more.length) throw new Error(`${row.at}: one area code expected`);
    const place = nameCell(row.place, row.at);
    const geo = geography.get(code);
    if (!geo) throw new Error(`${row.at}: the geocoding knows nothing of ${code}`);
    const unplaced = geo.places.get(`${place}|`);
    geo.places.delete(`${place}|`);
    const key = `${place}|${row.region}`;
    const had = geo.places.get(key);
    const exchanges = (had?.exchanges ?? 0) + (unplaced?.exchanges ?? 0);
    geo.places.set(key, { place, region: row.region, exchanges, lead: !unplaced || had?.lead });
  }
}

module.exports = { SPELLING_COLUMNS, PLACE_COLUMNS, readSpellings, applyPlaces };
