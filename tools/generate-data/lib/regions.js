'use strict';
// The two-letter codes of the places the North American geocoding names: US states and DC,
// the US territories (USPS codes) and the Canadian provinces and territories (postal codes).
// Each has the name shown when an area code has no finer geography, and the spellings the
// geocoding data uses for it.

const US_STATES = {
  AL: ['Alabama'], AK: ['Alaska'], AZ: ['Arizona'], AR: ['Arkansas'], CA: ['California'],
  CO: ['Colorado'], CT: ['Connecticut'], DE: ['Delaware'], DC: ['Washington D.C.'],
  FL: ['Florida'], GA: ['Georgia'], HI: ['Hawaii'], ID: ['Idaho'], IL: ['Illinois'],
  IN: ['Indiana'], IA: ['Iowa'], KS: ['Kansas'], KY: ['Kentucky'], LA: ['Louisiana'],
  ME: ['Maine'], MD: ['Maryland'], MA: ['Massachusetts'], MI: ['Michigan'],
  MN: ['Minnesota'], MS: ['Mississippi'], MO: ['Missouri'], MT: ['Montana'],
  NE: ['Nebraska'], NV: ['Nevada'], NH: ['New Hampshire'], NJ: ['New Jersey'],
  NM: ['New Mexico'], NY: ['New York'], NC: ['North Carolina'], ND: ['North Dakota'],
  OH: ['Ohio'], OK: ['Oklahoma'], OR: ['Oregon'], PA: ['Pennsylvania'],
  RI: ['Rhode Island'], SC: ['South Carolina'], SD: ['South Dakota'], TN: ['Tennessee'],
  TX: ['Texas'], UT: ['Utah'], VT: ['Vermont'], VA: ['Virginia'],
  WA: ['Washington State'], WV: ['West Virginia'], WI: ['Wisconsin'],
  WY: ['Wyoming'],
};

// Their USPS codes are also their region codes in the numbering metadata.
const US_TERRITORIES = ['AS', 'GU', 'MP', 'PR', 'VI'];

const CANADA = {
  AB: ['Alberta'], BC: ['British Columbia', 'British Colombia'], MB: ['Manitoba'],
  NB: ['New Brunswick'], NL: ['Newfoundland and Labrador', 'Newfoundland'],
  NS: ['Nova Scotia'], NT: ['Northwest Territories'], NU: ['Nunavut'], ON: ['Ontario'],
  PE: ['Prince Edward Island'], QC: ['Quebec'], SK: ['Saskatchewan'], YT: ['Yukon'],
};

const byName = new Map();
for (const table of [US_STATES, CANADA]) {
  for (const [code, names] of Object.entries(table)) {
    for (const name of names) byName.set(name.toLowerCase(), code);
  }
}

// The code of a state or province written out in full, or null.
function regionCodeForName(name) {
  return byName.get(name.trim().toLowerCase()) ?? null;
}

function isUsState(code) {
  return Object.hasOwn(US_STATES, code);
}

function isCanadianProvince(code) {
  return Object.hasOwn(CANADA, code);
}

function isKnownRegionCode(code) {
  return isUsState(code) || isCanadianProvince(code) || US_TERRITORIES.includes(code);
}

// The full name of a state or province, as the listing shows it.
function regionName(code) {
  return (US_STATES[code] ?? CANADA[code])[0];
}

// How a description says that a code serves the whole of the region.
function wholeRegionWord(code) {
  if (isUsState(code)) return 'statewide';
  return ['NT', 'NU', 'YT'].includes(code) ? 'territory-wide' : 'province-wide';
}

module.exports = {
  US_TERRITORIES,
  wholeRegionWord,
  regionCodeForName,
  isUsState,
  isCanadianProvince,
  isKnownRegionCode,
  regionName,
};
