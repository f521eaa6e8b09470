'use strict';
// Figures the generator reports about the file it wrote.

const { regionName, isUsState, isCanadianProvince } = require('./regions');

// The codes of area-code records whose description is nothing but their state or province (the
// District of Columbia's name is its city's).
function describeOnlyByRegion(lines) {
  const region = (line) => line.slice(4, 6);
  return lines
    .filter((line) => (line[3] === '1' || line[3] === '2') && region(line) !== 'DC' &&
      (isUsState(region(line)) || isCanadianProvince(region(line))))
    .filter((line) => line.slice(6) === regionName(line.slice(4, 6)))
    .map((line) => `${line.slice(0, 3)} ${line.slice(4, 6)}`);
}

// The kinds of page the sources are: the encyclopaedia, regulators and administrators of the
// numbering plan, others.
function sourceKind(url) {
  const host = new URL(url).hostname.toLowerCase();
  if (/(^|\.)(wikipedia\.org|wikimili\.com|wikiwand\.com|britannica\.com)$/.test(host)) return 'encyclopaedia';
  if (/(^|\.)(crtc\.gc\.ca|cnac\.ca|nanpa\.com|fcc\.gov)$/.test(host) || /\.gov$|\.gov\.|\.state\.[a-z]{2}\.us$/.test(host) ||
      /(^|\.)(puc|psc|cpuc|pucn|dpuc)\./.test(host)) {
    return 'regulator';
  }
  return 'other';
}

function sourceKinds(urls) {
  const kinds = {};
  for (const url of urls) kinds[sourceKind(url)] = (kinds[sourceKind(url)] ?? 0) + 1;
  return kinds;
}

module.exports = { describeOnlyByRegion, sourceKind, sourceKinds };
