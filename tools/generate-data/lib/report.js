'use strict';
// Figures the generator reports about the file it wrote.

const { regionName, isUsState, isCanadianProvince } = require('./regions');

// The codes of area-code records whose description is nothing but their state or province, or
// their country where the geocoding knows no province (the District of Columbia's name is its
// city's).
function describeOnlyByRegion(lines) {
  const region = (line) => line.slice(4, 6);
  const onlyRegion = (line) => (isUsState(region(line)) || isCanadianProvince(region(line))) &&
    region(line) !== 'DC' && line.slice(6) === regionName(region(line));
  const onlyCountry = (line) => region(line) === 'YY' && ['United States', 'Canada'].includes(line.slice(6));
  return lines
    .filter((line) => (line[3] === '1' || line[3] === '2') && (onlyRegion(line) || onlyCountry(line)))
    .map((line) => `${line.slice(0, 3)} ${region(line)}`);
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
