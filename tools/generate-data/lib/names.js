'use strict';
// Small helpers the record builders share: description parts and English country names.

const { countries } = require('countries-list');

const { toAscii } = require('./ascii');

// A part of a description. A mandatory part is always shown; an optional one competes for the
// free records by its weight (the exchanges of a place).
const mandatory = (text) => ({ text, weight: 0, mandatory: true });
const optional = (text, weight) => ({ text, weight, mandatory: false });

// Plain character order, the same on every machine whatever its locale.
const byText = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

function countryName(region) {
  const country = countries[region];
  if (!country) throw new Error(`no English name for region ${region}`);
  return toAscii(country.name);
}

module.exports = { mandatory, optional, byText, countryName };
