'use strict';
// Overlay complexes: an overlay code serves the same area as the codes it overlays, but the
// geocoding often knows no places for it (it says only "Texas"). The hand tables name each
// overlay's parents; the overlay then gets the places of its whole complex. Codes in service
// that the pinned metadata does not list yet come from a second table, each with the date it
// went into service.

const { codeList } = require('./tables');
const { isUsState, isCanadianProvince } = require('./regions');

const OVERLAY_COLUMNS = ['code', 'parents', 'scope', 'source'];
const NEW_CODE_COLUMNS = ['code', 'region', 'parents', 'in_service', 'source'];
const SCOPES = { '': false, statewide: true };

function parseParents(row) {
  const parents = codeList(row.parents, row.at);
  if (!parents.length) throw new Error(`${row.at}: no parent codes`);
  return parents;
}

function onlyCode(row) {
  const [code, ...more] = codeList(row.code, row.at);
  if (code === undefined || more.length) throw new Error(`${row.at}: one area code expected`);
  return code;
}

// Overlay rows as a map from code to { parents, statewide, at }.
function readOverlays(rows) {
  const overlays = new Map();
  for (const row of rows) {
    const code = onlyCode(row);
    if (overlays.has(code)) throw new Error(`${row.at}: ${code} has a row already`);
    if (!Object.hasOwn(SCOPES, row.scope)) throw new Error(`${row.at}: scope is empty or "statewide"`);
    const parents = parseParents(row);
    if (parents.includes(code)) throw new Error(`${row.at}: ${code} cannot overlay itself`);
    overlays.set(code, { parents, statewide: SCOPES[row.scope], at: row.at, source: row.source });
  }
  return overlays;
}

// New-code rows in service before `asOf` (YYYY-MM-DD), and the codes left out for being later.
function readNewCodes(rows, asOf) {
  const added = [];
  const leftOut = [];
  const seen = new Set();
  for (const row of rows) {
    const code = onlyCode(row);
    if (seen.has(code)) throw new Error(`${row.at}: ${code} has a row already`);
    seen.add(code);
    if (!isUsState(row.region) && !isCanadianProvince(row.region)) {
      throw new Error(`${row.at}: "${row.region}" is no state or province`);
    }
    if (!/^\d{4}-\d\d-\d\d$/.test(row.in_service)) throw new Error(`${row.at}: in_service is YYYY-MM-DD`);
    const entry = { code, region: row.region, parents: parseParents(row), inService: row.in_service, at: row.at };
    (entry.inService < asOf ? added : leftOut).push(entry);
  }
  return { added, leftOut };
}

// The regions the geocoding puts a code in: those it names for the whole code, else the one most
// of its exchanges are in; none when it knows nothing of the code.
function homeRegions(geo) {
  if (geo?.whole?.regions) return [...geo.whole.regions].sort();
  if (geo?.whole?.region) return [geo.whole.region];
  const byRegion = new Map();
  for (const p of geo?.places.values() ?? []) {
    if (p.region) byRegion.set(p.region, (byRegion.get(p.region) ?? 0) + p.exchanges);
  }
  const ranked = [...byRegion].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
  return ranked.length ? [ranked[0][0]] : [];
}

// Fails unless every code of a row that the geocoding places is in the same regions.
function checkOneRegion(codes, regionsOf, at) {
  const placed = codes.map((code) => [code, regionsOf(code)]).filter(([, regions]) => regions.length);
  if (!placed.length) throw new Error(`${at}: the geocoding places none of ${codes.join(' ')}`);
  const [first, firstRegions] = placed[0];
  for (const [code, regions] of placed) {
    if (regions.join('/') !== firstRegions.join('/')) {
      throw new Error(`${at}: ${first} is in ${firstRegions.join('/')} but ${code} in ${regions.join('/')}`);
    }
  }
  return firstRegions;
}

// Adds `places` to `target`, summing the exchanges of a place both have. `own` tells whether the
// places are the code's own: only those count towards continuation lines (`ownExchanges`), so that
// an overlay does not spend records repeating the places its parents list.
function mergePlaces(target, places, own) {
  for (const [key, p] of places) {
    const had = target.get(key) ?? { ...p, exchanges: 0, ownExchanges: 0 };
    target.set(key, {
      ...had,
      exchanges: had.exchanges + p.exchanges,
      ownExchanges: had.ownExchanges + (own ? p.exchanges : 0),
      lead: had.lead || p.lead,
    });
  }
}

// The key of a code's first place: one a hand table put first, else the one with most exchanges.
// An overlay shows the first place of each of its parents ahead of its other places.
function topPlace(places) {
  const ranked = [...places].sort(([ka, a], [kb, b]) =>
    Number(Boolean(b.lead)) - Number(Boolean(a.lead)) || b.exchanges - a.exchanges || (ka < kb ? -1 : 1));
  return ranked.length ? ranked[0][0] : null;
}

// The geography and the plan with the tables applied. `geography` maps a code to { whole,
// places } (see exchanges.js); `plan` lists the codes in use (see nanp-plan.js). An overlay gets
// its own places and those of its parents, as the geocoding gives them; a new code gets its
// parents' places and its region from the table.
function applyComplexes(geography, plan, overlays, newCodes) {
  const inPlan = new Map(plan.map((entry) => [entry.npa, entry]));
  const geographic = (code) => {
    const entry = inPlan.get(code);
    return entry && entry.geographic.some((r) => r === 'US' || r === 'CA');
  };
  const newByCode = new Map(newCodes.map((row) => [row.code, row]));
  const regionsOf = (code) => (newByCode.has(code) ? [newByCode.get(code).region] : homeRegions(geography.get(code)));

  const result = new Map(geography);
  const placesOf = (code) => geography.get(code)?.places ?? new Map();
  // The overlay's own places and its parents'. What the geocoding says of the overlay as a whole
  // is left out: the parents say it better ("New York" for all of 934, which serves Suffolk County).
  const complexPlaces = (code, parents, at) => {
    const places = new Map();
    mergePlaces(places, new Map([...placesOf(code)].filter(([, p]) => !p.fromWhole)), true);
    for (const parent of parents) mergePlaces(places, placesOf(parent), false);
    if (!places.size) throw new Error(`${at}: the geocoding names no places for ${[code, ...parents].join(' ')}`);
    return places;
  };
  const checkParents = (parents, at) => {
    for (const parent of parents) {
      if (!geographic(parent) && !newByCode.has(parent)) {
        throw new Error(`${at}: parent ${parent} is no area code of the United States or Canada in use`);
      }
    }
  };

  for (const [code, overlay] of overlays) {
    if (!geographic(code)) {
      throw new Error(`${overlay.at}: ${code} is no area code in the pinned metadata (a new code goes in new-codes.tsv)`);
    }
    checkParents(overlay.parents, overlay.at);
    const regions = checkOneRegion([code, ...overlay.parents], regionsOf, overlay.at);
    const own = geography.get(code);
    result.set(code, {
      whole: own?.whole ?? { regions },
      places: complexPlaces(code, overlay.parents, overlay.at),
      statewide: overlay.statewide,
      mainPlaces: overlay.parents.map((parent) => topPlace(placesOf(parent))).filter(Boolean),
    });
  }

  const added = [];
  for (const row of newCodes) {
    if (inPlan.has(row.code)) {
      throw new Error(`${row.at}: ${row.code} is in the pinned metadata already (its row goes in overlays.tsv)`);
    }
    checkParents(row.parents, row.at);
    checkOneRegion([row.code, ...row.parents], regionsOf, row.at);
    result.set(row.code, { whole: { regions: [row.region] }, places: complexPlaces(row.code, row.parents, row.at) });
    added.push({ npa: row.code, geographic: [isUsState(row.region) ? 'US' : 'CA'], services: new Map() });
  }
  const fullPlan = [...plan, ...added].sort((a, b) => a.npa - b.npa);
  return { geography: result, plan: fullPlan };
}

module.exports = { OVERLAY_COLUMNS, NEW_CODE_COLUMNS, readOverlays, readNewCodes, applyComplexes, homeRegions };
