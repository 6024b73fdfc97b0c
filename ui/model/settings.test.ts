import { defaultSettings, importanceColor, mergeSettings } from './settings';

const settingsKeys = Object.keys(defaultSettings);

describe('settings defaults and merge', () => {
  it('holds 83 keys in table order', () => {
    expect(settingsKeys).toHaveLength(83);
    expect(settingsKeys.slice(0, 4)).toEqual(['theme', 'language', 'dateFormat', 'boxTint']);
    expect(settingsKeys.slice(-3)).toEqual(['welcomeSeen', 'updateAutoCheck', 'updateBackupFirst']);
    expect(defaultSettings).toMatchObject({
      theme: 'dark',
      openDelay: 220,
      letterWindowSize: null,
      notifyVolume: 0.6,
      calendarWeekStart: 1,
      calendarHolidayColor: '#b23a48',
      calendarExtraCountries: [],
      calendarHolidayIconMap: {},
    });
    expect('defaultSignatureId' in defaultSettings).toBe(false);
  });

  it('overlays stored keys shallowly and keeps unknown ones', () => {
    const merged = mergeSettings({
      theme: 'light',
      notifyDuration: 0,
      calendarHolidayIconMap: { 'AR:navidad': 'tree' },
      futureKey: { a: 1 },
    });
    expect(Object.keys(merged).slice(0, 83)).toEqual(settingsKeys);
    expect(merged.theme).toBe('light');
    expect(merged.language).toBe('es');
    expect(merged.notifyDuration).toBe(0);
    expect(merged.calendarHolidayIconMap).toEqual({ 'AR:navidad': 'tree' });
    expect((merged as unknown as Record<string, unknown>).futureKey).toEqual({ a: 1 });
    expect(JSON.parse(JSON.stringify(merged)).futureKey).toEqual({ a: 1 });
  });

  it('takes a stored null and gives the defaults for missing or broken settings', () => {
    expect(mergeSettings({ letterWindowSize: null, chromeColor: null }).chromeColor).toBeNull();
    for (const stored of [undefined, null, 'x', [1]]) expect(mergeSettings(stored)).toEqual(defaultSettings);
  });

  it.each([
    ['every key stored', () => ({ ...defaultSettings, theme: 'light' }), true],
    ['settings merged before', () => mergeSettings({ theme: 'light', futureKey: 1 }), true],
    ['a key missing', () => Object.fromEntries(settingsKeys.slice(1).map((k) => [k, (defaultSettings as unknown as Record<string, unknown>)[k]])), false],
    ['nothing stored', () => ({}), false],
  ])('keeps settings that hold every key as they are, copies the rest (%s)', (_, make, kept) => {
    const stored = make() as Record<string, unknown>;
    const merged = mergeSettings(stored);
    expect((merged as unknown) === stored).toBe(kept);
    expect(merged).toEqual({ ...defaultSettings, ...stored });
    expect(Object.keys(merged).slice(0, 83)).toEqual(settingsKeys);
  });

  it('falls back for importance colours that are not hex', () => {
    const s = mergeSettings({ calendarImportanceColors: { urgent: 'red', low: '#abc' } });
    expect(importanceColor(s, 'urgent')).toBe('#c7362f');
    expect(importanceColor(s, 'low')).toBe('#abc');
    expect(importanceColor(s, 'high')).toBe('#b8862b');
  });
});
