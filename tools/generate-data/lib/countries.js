'use strict';
// The country calling codes (kind "3"): one record for each calling code, calling code 1 (the
// countries of the North American plan) included, naming every country that shares it. Each
// country leads with the short English name people use, followed by the other names people
// search by (tables/country-names.tsv: "Netherlands (Holland)").

const { PhoneNumberUtil } = require('google-libphonenumber');

const { countryName, mandatory, byText } = require('./names');
const { nameCell } = require('./tables');
const { DESCRIPTION_WIDTH, SEPARATOR } = require('./layout');

const COUNTRY_CODE = '3';
const NO_STATE = 'YY';
const NAME_COLUMNS = ['region', 'name', 'aliases', 'reason', 'source'];

// Calling codes that belong to no country; the metadata lists them under the region "001".
const GLOBAL_SERVICES = {
  800: 'International Freephone',
  808: 'International Shared Cost',
  870: 'Inmarsat',
  878: 'Universal Personal Telecom',
  881: 'Global Mobile Satellite System',
  882: 'International Networks',
  883: 'International Networks',
  888: 'Disaster relief (UN OCHA)',
  979: 'International Premium Rate',
};

// The plan's two large countries come first in the record of calling code 1, the others after
// them by name.
const PLAN_LEADERS = ['US', 'CA'];

// Region code to { name, aliases }.
function readCountryNames(rows) {
  const names = new Map();
  for (const row of rows) {
    if (!/^[A-Z]{2}$/.test(row.region)) throw new Error(`${row.at}: "${row.region}" is no region code`);
    if (names.has(row.region)) throw new Error(`${row.at}: ${row.region} has a row already`);
    if (!row.reason) throw new Error(`${row.at}: say why people use these names`);
    const aliases = row.aliases.split(';').map((a) => a.trim()).filter(Boolean).map((a) => nameCell(a, row.at));
    names.set(row.region, { name: row.name ? nameCell(row.name, row.at) : null, aliases });
  }
  return names;
}

// A country's parts: its name with the first other name in brackets when that fits a line, then
// its further names.
function countryParts(region, names) {
  const known = names.get(region);
  const name = known?.name ?? countryName(region);
  const aliases = known?.aliases ?? [];
  if (!aliases.length) return [mandatory(name)];
  const first = `${name} (${aliases[0]})`;
  if (first.length <= DESCRIPTION_WIDTH) return [mandatory(first), ...aliases.slice(1).map(mandatory)];
  return [name, ...aliases].map(mandatory);
}

// Names packed into as few lines as first-fit by decreasing length gives; each line's names in
// alphabetical order, the lines in the order of their first names.
function packNames(texts) {
  const lines = [];
  for (const text of [...texts].sort((a, b) => b.length - a.length || byText(a, b))) {
    const line = lines.find((l) => l.width + SEPARATOR.length + text.length <= DESCRIPTION_WIDTH);
    if (line) {
      line.texts.push(text);
      line.width += SEPARATOR.length + text.length;
    } else {
      lines.push({ texts: [text], width: text.length });
    }
  }
  const sorted = lines.map((l) => [...l.texts].sort(byText)).sort((a, b) => byText(a[0], b[0]));
  return sorted.flatMap((texts) => texts.map((text, i) => ({ ...mandatory(text), lineEnd: i === texts.length - 1 })));
}

// Calling code 1: the plan's two large countries on the first line, the others packed after
// them. The record is long, so its names are packed tight rather than kept in order.
function planParts(util, names) {
  const leaders = PLAN_LEADERS.flatMap((r) => countryParts(r, names));
  leaders[leaders.length - 1] = { ...leaders[leaders.length - 1], lineEnd: true };
  const others = util.getRegionCodesForCountryCode(1).filter((r) => !PLAN_LEADERS.includes(r));
  return [...leaders, ...packNames(others.flatMap((r) => countryParts(r, names)).map((p) => p.text))];
}

function countryCodeEntries(names) {
  const util = PhoneNumberUtil.getInstance();
  const callingCodes = [...new Set(util.getSupportedRegions().map((r) => util.getCountryCodeForRegion(r)))];
  for (const code of util.getSupportedGlobalNetworkCallingCodes()) callingCodes.push(code);
  return callingCodes
    .sort((a, b) => a - b)
    .map((code) => {
      const regions = util.getRegionCodesForCountryCode(code);
      let parts;
      if (code === 1) {
        parts = planParts(util, names);
      } else if (regions.length === 1 && regions[0] === '001') {
        if (!GLOBAL_SERVICES[code]) throw new Error(`no description for calling code ${code}`);
        parts = [mandatory(GLOBAL_SERVICES[code])];
      } else {
        parts = regions.flatMap((r) => countryParts(r, names));
      }
      return { code: String(code), kind: COUNTRY_CODE, state: NO_STATE, parts };
    });
}

module.exports = { NAME_COLUMNS, readCountryNames, countryParts, packNames, countryCodeEntries };
