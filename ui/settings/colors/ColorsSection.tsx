// Colours: every palette entry as a swatch, picked with the system colour picker.
import { Button } from '../../components/controls';
import { accountColorNameKeys, chromeColors, hexOrNull, houseIds, resolvePalette } from '../../theme/colors';
import {
  factoryColours,
  paletteChangeCount,
  paletteGroupUnchanged,
  paletteGroups,
  resetPaletteGroup,
  setPaletteColor,
  type PaletteGroup,
} from '../../theme/paletteEdit';
import { boxTones } from '../../model/catalog';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { countedKey, useSettings, useSettingsApi, useTexts } from '../port';

const groupText: Record<PaletteGroup, string> = {
  chrome: 'settings.colorsFrame',
  accounts: 'settings.colorsAccounts',
  house: 'settings.colorsHouse',
  boxes: 'settings.colorsBoxes',
};

function nameKeys(group: PaletteGroup): string[] {
  if (group === 'chrome') return chromeColors.map((c) => c.nameKey);
  if (group === 'accounts') return [...accountColorNameKeys];
  if (group === 'house') return houseIds.map((id) => `settings.palette.${id}`);
  return boxTones.map((tone) => tone.labelKey);
}

function resolvedColours(group: PaletteGroup, palette: Parameters<typeof resolvePalette>[0]): string[] {
  const resolved = resolvePalette(palette);
  return group === 'house' ? houseIds.map((id) => resolved.house[id]) : resolved[group];
}

function PaletteGroupCard({ group }: { group: PaletteGroup }) {
  const { t } = useTexts();
  const api = useSettingsApi();
  const palette = useSettings((s) => s.mailbox?.settings.palette);
  const colours = resolvedColours(group, palette);
  const factory = factoryColours(group);
  const names = nameKeys(group);
  const label = t(groupText[group]);
  const pick = (i: number, colour: string) =>
    api.getState().setSettings({ palette: setPaletteColor(palette, group, group === 'house' ? houseIds[i] : i, colour) });
  return (
    <SettingsGroup
      label={label}
      hint={t(`${groupText[group]}Hint`)}
      action={
        <Button
          size="sm"
          title={t('settings.colorsResetGroup', { group: label })}
          disabled={paletteGroupUnchanged(palette, group)}
          onClick={() => api.getState().setSettings({ palette: resetPaletteGroup(palette, group) })}
        >
          {t('settings.colorsReset')}
        </Button>
      }
    >
      <div className="org-grid" data-palette-group={group}>
        {colours.map((colour, i) => {
          const changed = hexOrNull(colour) !== hexOrNull(factory[i]);
          const tip = t('settings.colorsSample', { name: t(names[i]), color: colour }) + (changed ? ` · ${t('settings.colorsChanged')}` : '');
          return (
            <label
              key={i}
              className={changed ? 'org-swatch settings-swatch--changed' : 'org-swatch'}
              title={tip}
              data-changed={changed || undefined}
              style={{ backgroundColor: colour }}
            >
              <input type="color" aria-label={tip} value={colour} onChange={(e) => pick(i, e.target.value)} />
            </label>
          );
        })}
      </div>
    </SettingsGroup>
  );
}

export function ColorsSection() {
  const { t } = useTexts();
  const api = useSettingsApi();
  const palette = useSettings((s) => s.mailbox?.settings.palette);
  const count = paletteChangeCount(palette);
  return (
    <>
      {paletteGroups.map((group) => (
        <PaletteGroupCard key={group} group={group} />
      ))}
      <SettingsGroup hint={t('settings.colorsResetAllHint')}>
        <SettingsRow label={t('settings.colorsResetAll')} hint={count ? t(countedKey('settings.colorsCount', count), { n: count }) : t('settings.colorsNone')}>
          <Button size="sm" disabled={count === 0} onClick={() => api.getState().setSettings({ palette: undefined })}>
            {t('settings.colorsResetAll')}
          </Button>
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
