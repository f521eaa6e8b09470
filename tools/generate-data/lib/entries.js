'use strict';
// The entries of the data file, in file order: the area codes of calling code 1 (kinds "1" and
// "2" interleaved by code), then the country calling codes (kind "3"), then the N11 service
// codes (kind "4"). The pinned packages give the facts; the hand tables in tables/ add what they
// lack.

const { PhoneNumberUtil, ShortNumberInfo } = require('google-libphonenumber');

const { scanNanpPlan } = require('./nanp-plan');
const { geographyByNpa } = require('./exchanges');
const { readTable } = require('./tables');
const { mandatory } = require('./names');
const { SPELLING_COLUMNS, PLACE_COLUMNS, readSpellings, applyPlaces } = require('./place-names');
const { OVERLAY_COLUMNS, NEW_CODE_COLUMNS, readOverlays, readNewCodes, applyComplexes } = require('./complexes');
const { areaCodeEntries } = require('./area-codes');
const { NAME_COLUMNS, readCountryNames, countryCodeEntries } = require('./countries');

const SERVICE_CODE = '4';
const NO_STATE = 'YY';

const N11_LABELS = {
  211: 'Community services referral',
  311: 'City government services',
  411: 'Directory assistance',
  511: 'Traffic and travel information',
  611: 'Telephone repair service',
  711: 'Telecom relay service (TRS)',
  811: 'Call before you dig',
  911: 'Emergency',
};

function serviceCodeEntries() {
  const util = PhoneNumberUtil.getInstance();
  const shortNumbers = ShortNumberInfo.getInstance();
  const entries = [];
  for (let first = 2; first <= 9; first++) {
    const code = `${first}11`;
    if (!shortNumbers.isValidShortNumberForRegion(util.parse(code, 'US'), 'US')) continue;
    if (!N11_LABELS[code]) throw new Error(`no description for service code ${code}`);
    entries.push({ code, kind: SERVICE_CODE, state: NO_STATE, parts: [mandatory(N11_LABELS[code])] });
  }
  return entries;
}

// The entries and what the tables did: { entries, overlays, newCodes: { added, leftOut } }.
// `asOf` (YYYY-MM-DD) is the date the data describes: a new code counts when it went into
// service before it. `tableDir` is where the hand tables are read from.
function buildEntries({ asOf, tableDir }) {
  const geography = geographyByNpa(readSpellings(readTable('spellings.tsv', SPELLING_COLUMNS, tableDir)));
  applyPlaces(geography, readTable('places.tsv', PLACE_COLUMNS, tableDir));
  const overlays = readOverlays(readTable('overlays.tsv', OVERLAY_COLUMNS, tableDir));
  const newCodes = readNewCodes(readTable('new-codes.tsv', NEW_CODE_COLUMNS, tableDir), asOf);
  const applied = applyComplexes(geography, scanNanpPlan(), overlays, newCodes.added);
  const names = readCountryNames(readTable('country-names.tsv', NAME_COLUMNS, tableDir));
  const entries = [
    ...areaCodeEntries(applied.plan, applied.geography),
    ...countryCodeEntries(names),
    ...serviceCodeEntries(),
  ];
  return { entries, overlays, newCodes };
}

module.exports = { buildEntries };
