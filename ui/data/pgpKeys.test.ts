import { groupedFingerprint, shortKeyId, withImportedKey, withoutKey, type KeySummary } from './pgpKeys';
import { pgpKeysTexts } from './pgpKeysTexts';

const key = (fingerprint: string, user = 'U'): KeySummary => ({ fingerprint, keyId: fingerprint.slice(-16), user, addedAt: 1 });

describe('key list steps', () => {
  it('appends an imported key and moves a re-imported one to the end', () => {
    const a = key('AAAA'),
      b = key('BBBB');
    expect(withImportedKey([a, b], key('CCCC')).map((k) => k.fingerprint)).toEqual(['AAAA', 'BBBB', 'CCCC']);
    const again = { ...a, addedAt: 9 };
    expect(withImportedKey([a, b], again)).toEqual([b, again]);
  });

  it('forgets by exact fingerprint', () => {
    const list = [key('AAAA'), key('BBBB')];
    expect(withoutKey(list, 'aaaa')).toEqual(list);
    expect(withoutKey(list, 'AAAA').map((k) => k.fingerprint)).toEqual(['BBBB']);
  });

  it('shows short ids and grouped fingerprints', () => {
    expect(shortKeyId('f621 9be9 27df 9c26 3705 2273 6f43 dba3 3cb1 f0f1')).toBe('3CB1F0F1');
    expect(groupedFingerprint('F6219BE927DF9C26370522736F43DBA33CB1F0F1')).toBe('F621 9BE9 27DF 9C26 3705 2273 6F43 DBA3 3CB1 F0F1');
  });

  it('has every text in both languages', () => {
    expect(Object.keys(pgpKeysTexts.en).sort()).toEqual(Object.keys(pgpKeysTexts.es).sort());
    expect(pgpKeysTexts.es['settings.pgpKeyAdd']).toBe('Agregar clave');
  });
});
