'use strict';
// The entries of the data file, in file order: the area codes of calling code 1 (kinds "1" and
// "2" interleaved by code), then the country calling codes (kind "3"), then the N11 service
// codes (kind "4").

const { PhoneNumberUtil, ShortNumberInfo } = require('google-libphonenumber');
const { countries } = require('countries-list');

const { toAscii } = require('./ascii');
const { DESCRIPTION_WIDTH } = require('./layout');
const { scanNanpPlan } = require('./nanp-plan');
const { geographyByNpa } = require('./exchanges');
const { US_TERRITORIES, isUsState, isCanadianProvince, regionName } = require('./regions');

const US_AREA_CODE = '1';
const OTHER_AREA_CODE = '2';
const COUNTRY_CODE = '3';
const SERVICE_CODE = '4';
const NO_STATE = 'YY';

const SERVICE_LABELS = {
  tollFree: 'toll-free',
  premiumRate: 'premium rate',
  sharedCost: 'shared cost',
  personalNumber: 'personal numbers',
  voip: 'non-geographic services',
  pager: 'paging',
  uan: 'universal access numbers',
  voicemail: 'voicemail access',
};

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

const mandatory = (text) => ({ text, weight: 0, mandatory: true });
const optional = (text, weight) => ({ text, weight, mandatory: false });
const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);
// Plain character order, the same on every machine whatever its locale.
const byText = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

function countryName(region) {
  const country = countries[region];
  if (!country) throw new Error(`no English name for region ${region}`);
  return toAscii(country.name);
}

// The state column and the places of a US or Canadian area code. `inCountry` tells which
// region codes belong to the area code's country.
function describeMainland(npa, geography, inCountry, fallbackName) {
  const whole = geography?.whole ?? null;
  const places = [...(geography?.places.values() ?? [])];

  let state = null;
  if (whole?.regions) state = whole.regions.find(inCountry) ?? null;
  if (!state && whole?.region && inCountry(whole.region)) state = whole.region;
  if (!state) {
    const byRegion = new Map();
    for (const p of places) {
      if (p.region && inCountry(p.region)) {
        byRegion.set(p.region, (byRegion.get(p.region) ?? 0) + p.exchanges);
      }
    }
    const ranked = [...byRegion].sort((a, b) => b[1] - a[1] || byText(a[0], b[0]));
    state = ranked.length ? ranked[0][0] : null;
  }

  places.sort((a, b) => b.exchanges - a.exchanges || byText(a.place, b.place));
  const parts = places.map((p) => optional(
    p.region && p.region !== state ? `${p.place} ${p.region}` : p.place, p.exchanges));
  if (!parts.length) {
    if (whole?.regions) parts.push(...whole.regions.map((r) => mandatory(regionName(r))));
    else if (whole?.place) parts.push(mandatory(whole.place));
    else parts.push(mandatory(fallbackName));
  }
  if (!state) console.warn(`area code ${npa}: no state or province known, shown as ${NO_STATE}`);
  return { state: state ?? NO_STATE, parts };
}

// A territory or a Caribbean country: its name on a line of its own (a place after it would
// read as part of the name), then its places.
function describeIsland(region, geography) {
  const name = countryName(region);
  const places = [...(geography?.places.values() ?? [])]
    .filter((p) => p.place !== name)
    .sort((a, b) => b.exchanges - a.exchanges || byText(a.place, b.place));
  return [{ ...mandatory(name), lineEnd: true }, ...places.map((p) => optional(p.place, p.exchanges))];
}

// A code that serves no one place: what it is for and where it can be dialled.
function describeService(services, allRegions) {
  const [type, regions] = [...services].sort(
    (a, b) => Object.keys(SERVICE_LABELS).indexOf(a[0]) - Object.keys(SERVICE_LABELS).indexOf(b[0]))[0];
  const label = SERVICE_LABELS[type];
  const everywhere = allRegions.every((r) => regions.includes(r));
  const allButCanada = allRegions.every((r) => regions.includes(r) === (r !== 'CA'));
  if (regions.includes('US')) {
    const scopes = everywhere ? ['all North America', 'all N. America']
      : allButCanada ? ['US + Caribbean'] : ['US'];
    const text = scopes.map((scope) => `${capitalised(label)}, ${scope}`)
      .find((t) => t.length <= DESCRIPTION_WIDTH) ?? `${capitalised(label)}, ${scopes.at(-1)}`;
    return { kind: US_AREA_CODE, parts: [mandatory(text)] };
  }
  const where = regions.includes('CA') ? 'Canada' : countryName(regions[0]);
  return { kind: OTHER_AREA_CODE, parts: [mandatory(where), mandatory(label)] };
}

function areaCodeEntries() {
  const geography = geographyByNpa();
  const allRegions = PhoneNumberUtil.getInstance().getRegionCodesForCountryCode(1);
  return scanNanpPlan().map(({ npa, geographic, services }) => {
    const code = String(npa);
    if (geographic.length > 1) throw new Error(`area code ${npa} claimed by ${geographic}`);
    const region = geographic[0];
    const geo = geography.get(npa);
    if (region === 'US') {
      return { code, kind: US_AREA_CODE, ...describeMainland(npa, geo, isUsState, 'United States') };
    }
    if (region === 'CA') {
      return { code, kind: OTHER_AREA_CODE, ...describeMainland(npa, geo, isCanadianProvince, 'Canada') };
    }
    if (US_TERRITORIES.includes(region)) {
      return { code, kind: US_AREA_CODE, state: region, parts: describeIsland(region, geo) };
    }
    if (region) {
      return { code, kind: OTHER_AREA_CODE, state: NO_STATE, parts: describeIsland(region, geo) };
    }
    return { code, state: NO_STATE, ...describeService(services, allRegions) };
  });
}

function countryCodeEntries() {
  const util = PhoneNumberUtil.getInstance();
  const callingCodes = [...new Set(util.getSupportedRegions().map((r) => util.getCountryCodeForRegion(r)))];
  for (const code of util.getSupportedGlobalNetworkCallingCodes()) callingCodes.push(code);
  return callingCodes
    .filter((code) => code !== 1)
    .sort((a, b) => a - b)
    .map((code) => {
      const regions = util.getRegionCodesForCountryCode(code);
      let parts;
      if (regions.length === 1 && regions[0] === '001') {
        if (!GLOBAL_SERVICES[code]) throw new Error(`no description for calling code ${code}`);
        parts = [mandatory(GLOBAL_SERVICES[code])];
      } else {
        parts = regions.map((r) => mandatory(countryName(r)));
      }
      return { code: String(code), kind: COUNTRY_CODE, state: NO_STATE, parts };
    });
}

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

function buildEntries() {
  return [...areaCodeEntries(), ...countryCodeEntries(), ...serviceCodeEntries()];
}

module.exports = { buildEntries };
