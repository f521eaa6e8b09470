'use strict';
// The records of the area codes of calling code 1, kinds "1" and "2" interleaved by code. A code
// that serves several provinces or territories gets one record for each, with that region's
// places.

const { PhoneNumberUtil } = require('google-libphonenumber');

const { DESCRIPTION_WIDTH, SEPARATOR } = require('./layout');
const { countryName, mandatory, optional, byText } = require('./names');
const { US_TERRITORIES, isUsState, isCanadianProvince, regionName, wholeRegionWord } = require('./regions');

const US_AREA_CODE = '1';
const OTHER_AREA_CODE = '2';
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

const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);
const LEAD_GLUE = ' ';  // "Idaho statewide: Boise", not "Idaho statewide:, Boise"

// Places a hand table adds lead; then those with the most exchanges.
const byRank = (a, b) => Number(Boolean(b.lead)) - Number(Boolean(a.lead)) ||
  b.exchanges - a.exchanges || byText(a.place, b.place);

// The parts of a code that serves its whole state: "Idaho statewide: Boise", or "All Alberta:
// Calgary, Edmonton" where the shorter lead fits more of the main places (the first place of each
// code the complex overlays) on the line; a lead that leaves no room stands on a line of its own.
function wholeRegionParts(state, parts, mainTexts) {
  const name = regionName(state);
  const leads = [`${name} ${wholeRegionWord(state)}:`, `All ${name}:`]
    .filter((lead) => lead.length <= DESCRIPTION_WIDTH);
  if (!leads.length) throw new Error(`no room to say that a code serves all of ${name}`);
  const mains = mainTexts.length ? mainTexts : [parts[0].text];
  const fitting = (lead) => {
    let width = lead.length;
    let count = 0;
    for (const text of mains) {
      width += (count ? SEPARATOR : LEAD_GLUE).length + text.length;
      if (width > DESCRIPTION_WIDTH) break;
      count += 1;
    }
    return count;
  };
  const lead = leads.reduce((best, l) => (fitting(l) > fitting(best) ? l : best));
  const shown = mains.slice(0, Math.max(1, fitting(lead)));
  const first = shown.map((text, i) => ({ ...mandatory(text), ...(i === 0 ? { glue: LEAD_GLUE } : {}) }));
  return [mandatory(lead), ...first, ...parts.filter((p) => !shown.includes(p.text))];
}

// The state column and the places of a US or Canadian area code. `inCountry` tells which
// region codes belong to the area code's country. A code that serves its whole state leads with
// saying so, its main places on the same line.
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

  // An overlay names the first place of each code it overlays before the others.
  const mainKeys = new Set(geography?.mainPlaces ?? []);
  const isMain = (p) => mainKeys.has(`${p.place}|${p.region ?? ''}`);
  places.sort((a, b) => Number(isMain(b)) - Number(isMain(a)) || byRank(a, b));
  const textOf = (p) => (p.region && p.region !== state ? `${p.place} ${p.region}` : p.place);
  let parts = places.map((p) => (p.lead ? mandatory(textOf(p)) : optional(textOf(p), p.ownExchanges ?? p.exchanges)));
  if (parts.length && geography?.statewide && state) {
    parts = wholeRegionParts(state, parts, places.filter(isMain).map(textOf));
  }
  if (!parts.length) {
    if (whole?.regions) parts.push(...whole.regions.map((r) => mandatory(regionName(r))));
    else if (whole?.place) parts.push(mandatory(whole.place));
    else parts.push(mandatory(fallbackName));
  }
  if (!state) console.warn(`area code ${npa}: no state or province known, shown as ${NO_STATE}`);
  return { state: state ?? NO_STATE, parts };
}

// One geography for each region of a code whose whole geocode names several of its country's
// regions; the code's own geography otherwise.
function byRegion(npa, geography, inCountry) {
  const regions = (geography?.whole?.regions ?? []).filter(inCountry);
  if (regions.length < 2) return [geography];
  const unplaced = [...geography.places.values()].filter((p) => !p.region);
  if (unplaced.length) {
    throw new Error(`area code ${npa} serves ${regions.join(' ')}: tables/places.tsv must say where ` +
      `${unplaced.map((p) => p.place).join(', ')} is`);
  }
  return [...regions].sort().map((region) => ({
    ...geography,
    whole: { regions: [region] },
    places: new Map([...geography.places].filter(([, p]) => p.region === region)),
  }));
}

// A territory or a Caribbean country: its name on a line of its own (a place after it would
// read as part of the name), then its places.
function describeIsland(region, geography) {
  const name = countryName(region);
  const places = [...(geography?.places.values() ?? [])]
    .filter((p) => p.place !== name)
    .sort(byRank);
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

// `plan` is the codes in use (nanp-plan.js), `geography` their places (exchanges.js), both with
// the hand tables applied.
function areaCodeEntries(plan, geography) {
  const allRegions = PhoneNumberUtil.getInstance().getRegionCodesForCountryCode(1);
  return plan.flatMap(({ npa, geographic, services }) => {
    const code = String(npa);
    if (geographic.length > 1) throw new Error(`area code ${npa} claimed by ${geographic}`);
    const region = geographic[0];
    const geo = geography.get(npa);
    if (region === 'US') {
      return byRegion(npa, geo, isUsState).map((g) =>
        ({ code, kind: US_AREA_CODE, ...describeMainland(npa, g, isUsState, 'United States') }));
    }
    if (region === 'CA') {
      return byRegion(npa, geo, isCanadianProvince).map((g) =>
        ({ code, kind: OTHER_AREA_CODE, ...describeMainland(npa, g, isCanadianProvince, 'Canada') }));
    }
    if (US_TERRITORIES.includes(region)) {
      return [{ code, kind: US_AREA_CODE, state: region, parts: describeIsland(region, geo) }];
    }
    if (region) {
      return [{ code, kind: OTHER_AREA_CODE, state: NO_STATE, parts: describeIsland(region, geo) }];
    }
    return [{ code, state: NO_STATE, ...describeService(services, allRegions) }];
  });
}

module.exports = { areaCodeEntries, describeMainland };
