import { compareVersions, formatDownloadSize, isNewerVersion, parseVersion, progressPercent, updateErrorClass } from './versions';

describe('versions', () => {
  it.each([
    ['1.2', '1.1.22', true],
    ['1.1.22.1', '1.1.22', true],
    ['v1.1.22', '1.1.22', false],
    ['1.1.22-beta', '1.1.22', false],
    ['1.1.22', '1.1.22+build.7', false],
    ['1.1.9', '1.1.22', false],
    ['1.10', '1.9.99', true],
    ['nonsense', '1.1.22', false],
    ['1.1.22', 'nonsense', true],
    ['1.x', '0.1', false],
    ['', '0', false],
  ])('%j is newer than %j: %s', (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });

  it.each([
    [' V2.0.1 ', [2, 0, 1]],
    ['3-rc.1', [3]],
    ['1..2', null],
    ['1.2a', null],
    ['v', null],
  ])('parses %j as %j', (text, parts) => {
    expect(parseVersion(text)).toEqual(parts);
  });

  it('compares two unreadable versions as equal', () => {
    expect(compareVersions('x', 'y')).toBe(0);
  });
});

describe('download sizes and progress', () => {
  it.each([
    [0, '0 B'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
    [512, '512 B'],
    [1023.6, '1024 B'],
    [1536, '1.5 KB'],
    [10_485_760, '10 MB'],
    [5 * 1024 ** 4, '5120 GB'],
    [1024 * 1024 * 1.25, '1.3 MB'],
  ])('formats %d as %j', (n, text) => {
    expect(formatDownloadSize(n)).toBe(text);
  });

  it.each([
    [50, null, null],
    [50, 0, null],
    [50, 200, 25],
    [200, 200, 100],
    [1, 3, 33],
  ])('progress of %d over %j is %j', (done, total, percent) => {
    expect(progressPercent(done, total)).toBe(percent);
  });
});

describe('error classes', () => {
  it.each([
    ['the package signature does not match the public key', 'signature'],
    ['could not verify the package', 'signature'],
    ['request timed out', 'offline'],
    ['Operation TIMEDOUT', 'offline'],
    ['manifest fetch: time out', 'offline'],
    ['error sending request for url', 'offline'],
    ['HTTP 404', 'endpoint'],
    ['the manifest is not valid JSON', 'endpoint'],
    ['Permission denied (os error 13)', 'permission'],
    ['Access is denied. (os error 5)', 'permission'],
    ['something odd', 'unknown'],
    // The back end's updater texts.
    ['update refused: the package signature does not match the built-in public key', 'signature'],
    ['network: the download ended early, after 10 of 20 bytes', 'offline'],
    ["network: the update host's certificate or TLS session was not accepted", 'offline'],
    ['the release manifest is not a JSON object', 'endpoint'],
    ['the update host answered HTTP/1.1 404 Not Found for /v1/releases/stable (not found)', 'endpoint'],
    ['updates are not configured in this build: it carries no key to check packages with', 'unknown'],
    ['update refused: the release address is not https: http://127.0.0.1/pkg', 'unknown'],
  ])('%j is %s', (text, cls) => {
    expect(updateErrorClass(text)).toBe(cls);
  });
});
