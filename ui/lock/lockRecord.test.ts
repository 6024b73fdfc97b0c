import { checkPin, derivePinHash, isValidPin, lockRecordText, newLockRecord, parseLockRecord, sameText } from './lockRecord';

// Reference values from an independent PBKDF2 (Python's hashlib.pbkdf2_hmac).
const known = [
  { pin: '1234', salt: 'AAAAAAAAAAAAAAAAAAAAAA==', iterations: 120000, hash: 'aNik/tRu2SJQpoOuwkO+FBUVNGlk8oIfFZvKqeHu9fk=' },
  { pin: '00000000', salt: 'c2FsdHNhbHRzYWx0c2FsdA==', iterations: 1000, hash: 'oeLvJiqCjOWeAUwOWKvm0DPY0mIxneWEhtIOG2egCXo=' },
];

describe('the PIN hash', () => {
  it.each(known)('derives $hash for $pin with $iterations iterations', async ({ pin, salt, iterations, hash }) => {
    expect(await derivePinHash(pin, salt, iterations)).toBe(hash);
  });

  it('uses the salt text, not the bytes it encodes', async () => {
    // The same PIN hashed over the 16 decoded salt bytes gives this other value.
    const overBytes = 'he+t+Y9wqoi9s4WcWXthUwcfnxKGfbS4sba+hdBgACU=';
    const hash = await derivePinHash('1234', 'AAAAAAAAAAAAAAAAAAAAAA==');
    expect(hash).toBe(known[0].hash);
    expect(hash).not.toBe(overBytes);
  });

  it('takes 120000 iterations when none are given', async () => {
    expect(await derivePinHash(known[0].pin, known[0].salt)).toBe(known[0].hash);
  });
});

describe('the record', () => {
  it('is written as exact text with keys in order and no white space', async () => {
    const record = await newLockRecord('4821');
    const text = lockRecordText(record);
    expect(text).toMatch(/^\{"version":1,"algorithm":"PBKDF2-SHA256","iterations":120000,"salt":"[A-Za-z0-9+/]{22}==","hash":"[A-Za-z0-9+/]{43}="\}$/);
    expect(record.salt).toHaveLength(24);
    expect(record.hash).toHaveLength(44);
  });

  it('accepts its own PIN and refuses one more digit or another PIN of the same length', async () => {
    const record = await newLockRecord('4821');
    expect(await checkPin(record, '4821')).toBe(true);
    expect(await checkPin(record, '48210')).toBe(false);
    expect(await checkPin(record, '4822')).toBe(false);
  });

  it('checks a stored record with its own iteration count', async () => {
    const stored = `{"version":1,"algorithm":"PBKDF2-SHA256","iterations":1000,"salt":"${known[1].salt}","hash":"${known[1].hash}"}`;
    const record = parseLockRecord(stored);
    expect(record?.iterations).toBe(1000);
    expect(await checkPin(record!, '00000000')).toBe(true);
    expect(await checkPin(record!, '00000001')).toBe(false);
  });

  it.each([null, '', 'not json', '42', '{"salt":1}', '[]'])('reads %j as no record', (text) => {
    expect(parseLockRecord(text)).toBeNull();
  });

  it('salts every record afresh', async () => {
    const [a, b] = await Promise.all([newLockRecord('1111'), newLockRecord('1111')]);
    expect(a.salt).not.toBe(b.salt);
    expect(a.hash).not.toBe(b.hash);
  });
});

describe('PINs and comparison', () => {
  it.each([
    ['1234', true],
    ['0000', true],
    ['01234567', true],
    ['123', false],
    ['123456789', false],
    ['12a4', false],
    ['١٢٣٤', false],
    ['1234\n', false],
    ['', false],
  ])('%j is a valid PIN: %s', (pin, valid) => {
    expect(isValidPin(pin)).toBe(valid);
  });

  it.each([
    ['abc', 'abc', true],
    ['abc', 'abd', false],
    ['abc', 'abcd', false],
    ['', '', true],
  ])('sameText(%j, %j) is %s', (a, b, same) => {
    expect(sameText(a, b)).toBe(same);
  });
});
