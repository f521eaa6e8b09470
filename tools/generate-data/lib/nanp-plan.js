'use strict';
// Which area codes of calling code 1 are in use, and where: read from the number patterns of
// the numbering metadata. An area code is geographic for a region when that region's fixed-line
// or mobile pattern accepts some number in it; it is non-geographic when only the other number
// types (toll-free, premium rate, personal numbers, ...) accept one.

const { PhoneNumberUtil } = require('google-libphonenumber');

const GEOGRAPHIC_TYPES = ['getFixedLine', 'getMobile'];
const SERVICE_TYPES = {
  tollFree: 'getTollFree',
  premiumRate: 'getPremiumRate',
  sharedCost: 'getSharedCost',
  personalNumber: 'getPersonalNumber',
  voip: 'getVoip',
  pager: 'getPager',
  uan: 'getUan',
  voicemail: 'getVoicemail',
};

function patternOf(desc) {
  const pattern = desc && desc.getNationalNumberPattern();
  return pattern ? pattern : null;
}

// The metadata's patterns are made of digits, digit classes, groups, alternatives and counted
// repeats. Letting every digit atom also accept a placeholder "x" turns "does some number start
// with these digits" into one match of the digits padded with x to the full length.
function withPlaceholder(pattern) {
  let out = '';
  for (let i = 0; i < pattern.length; i++) {
    const ch = pattern[i];
    if (ch === '\\') {
      const next = pattern[++i];
      out += next === 'd' ? '[\\dx]' : `\\${next}`;
    } else if (ch === '[') {
      const close = pattern.indexOf(']', i);
      const body = pattern.slice(i + 1, close);
      if (close < 0 || body.startsWith('^')) throw new Error(`unexpected class in ${pattern}`);
      out += `[${body}x]`;
      i = close;
    } else if (ch === '{') {
      const close = pattern.indexOf('}', i);
      out += pattern.slice(i, close + 1);
      i = close;
    } else if (ch >= '0' && ch <= '9') {
      out += `[${ch}x]`;
    } else {
      out += ch;
    }
  }
  return new RegExp(`^(?:${out})$`);
}

const NUMBER_LENGTH = 10;

function acceptsSomeNumber(regex, npa) {
  return regex.test(String(npa).padEnd(NUMBER_LENGTH, 'x'));
}

// For every area code 200-999 in use: { npa, geographic: [regions], services: Map(type ->
// [regions]) }, in ascending order.
function scanNanpPlan() {
  const util = PhoneNumberUtil.getInstance();
  const regions = util.getRegionCodesForCountryCode(1);
  const byNpa = new Map();
  const entry = (npa) => {
    if (!byNpa.has(npa)) byNpa.set(npa, { npa, geographic: [], services: new Map() });
    return byNpa.get(npa);
  };

  for (const region of regions) {
    const metadata = util.getMetadataForRegion(region);
    const geographic = GEOGRAPHIC_TYPES.map((getter) => patternOf(metadata[getter]()))
      .filter(Boolean);
    const geographicRegex = geographic.length ? withPlaceholder(geographic.join('|')) : null;
    const services = Object.entries(SERVICE_TYPES)
      .map(([type, getter]) => [type, patternOf(metadata[getter]())])
      .filter(([, pattern]) => pattern)
      .map(([type, pattern]) => [type, withPlaceholder(pattern)]);

    for (let npa = 200; npa <= 999; npa++) {
      if (geographicRegex && acceptsSomeNumber(geographicRegex, npa)) {
        entry(npa).geographic.push(region);
      }
      for (const [type, regex] of services) {
        if (!acceptsSomeNumber(regex, npa)) continue;
        const found = entry(npa).services;
        if (!found.has(type)) found.set(type, []);
        found.get(type).push(region);
      }
    }
  }
  return [...byNpa.values()].sort((a, b) => a.npa - b.npa);
}

module.exports = { scanNanpPlan, withPlaceholder };
