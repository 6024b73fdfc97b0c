// Appearance: light, reading and the window's frame.
import { Button, Segmented, Switch } from '../../components/controls';
import type { Settings } from '../../model/types';
import { normalizeHex, resolvePalette } from '../../theme/colors';
import { chromeChoices } from '../../theme/palette';
import { useTheme } from '../../theme/ThemeProvider';
import { isDesktop } from '../../bridge/bridge';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../port';

const dateFormats = ['locale', 'dmy', 'mdy', 'iso', 'dot'] as const;

function ChromeRow() {
  const { t } = useTexts();
  const api = useSettingsApi();
  const chosen = normalizeHex(useSettings((s) => s.mailbox?.settings.chromeColor ?? ''));
  const palette = useSettings((s) => s.mailbox?.settings.palette);
  const choices = chromeChoices(resolvePalette(palette));
  const custom = chosen !== '' && !choices.some((c) => c.color === chosen);
  const set = (chromeColor: string) => api.getState().setSettings({ chromeColor });
  return (
    <SettingsRow label={t('settings.chrome')} hint={t('settings.chromeHint')}>
      <div className="settings-inline">
        {choices.map((choice) => (
          <button
            key={choice.id}
            type="button"
            className="org-swatch"
            title={t(choice.nameKey)}
            aria-label={t(choice.nameKey)}
            aria-pressed={chosen === choice.color}
            style={{ backgroundColor: choice.color }}
            onClick={() => set(choice.color)}
          />
        ))}
        <label
          className="org-swatch settings-custom-colour"
          title={t('settings.chromeCustom')}
          aria-pressed={custom}
          style={custom ? { backgroundColor: chosen } : undefined}
        >
          +
          <input type="color" aria-label={t('settings.chromeCustom')} value={chosen || '#272c44'} onChange={(e) => set(e.target.value)} />
        </label>
        <Button size="sm" disabled={!chosen} onClick={() => set('')}>
          {t('settings.chromeDefault')}
        </Button>
      </div>
    </SettingsRow>
  );
}

function FollowRow() {
  const { t } = useTexts();
  const api = useSettingsApi();
  const accounts = useSettings((s) => s.mailbox?.accounts);
  const follows = useSettings((s) => s.mailbox?.settings.chromeFollowsAccount ?? false);
  const accountId = useSettings((s) => s.accountId);
  if (!accounts?.length) return null;
  return (
    <SettingsRow label={t('settings.chromeFollows')} hint={t('settings.chromeFollowsHint')}>
      <div className="settings-inline">
        <Switch checked={follows} label={t('settings.chromeFollows')} onCheckedChange={(v) => api.getState().setSettings({ chromeFollowsAccount: v })} />
        {accounts.map((a) => (
          <span
            key={a.id}
            className="settings-dot"
            title={a.name}
            style={{ backgroundColor: a.color, opacity: follows && accountId && accountId !== a.id ? 0.3 : 1 }}
          />
        ))}
      </div>
    </SettingsRow>
  );
}

export function AppearanceSection() {
  const { t } = useTexts();
  const api = useSettingsApi();
  const { theme, setTheme } = useTheme();
  const settings = useSettings((s) => s.mailbox?.settings);
  const set = (patch: Partial<Settings>) => api.getState().setSettings(patch);
  return (
    <>
      <SettingsGroup label={t('settings.appearanceLight')}>
        <SettingsRow label={t('settings.theme')}>
          <Segmented
            label={t('settings.theme')}
            value={theme}
            onChange={setTheme}
            choices={[
              { value: 'light', label: t('settings.theme.light') },
              { value: 'dark', label: t('settings.theme.dark') },
            ]}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.contrast')} hint={t('settings.contrastHint')}>
          <Segmented
            label={t('settings.contrast')}
            value={settings?.contrast ?? 'normal'}
            onChange={(contrast) => set({ contrast })}
            choices={[
              { value: 'normal', label: t('settings.contrast.normal') },
              { value: 'alto', label: t('settings.contrast.alto') },
            ]}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.appearanceReading')}>
        <SettingsRow label={t('settings.language')}>
          <Segmented
            label={t('settings.language')}
            value={settings?.language ?? 'es'}
            onChange={(language) => set({ language })}
            choices={[
              { value: 'es', label: 'Español' },
              { value: 'en', label: 'English' },
            ]}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.dateFormat')} hint={t('settings.dateFormatHint')}>
          <select
            aria-label={t('settings.dateFormat')}
            value={settings?.dateFormat ?? 'locale'}
            onChange={(e) => set({ dateFormat: e.target.value as Settings['dateFormat'] })}
          >
            {dateFormats.map((f) => (
              <option key={f} value={f}>
                {t(`settings.dateFormat.${f}`)}
              </option>
            ))}
          </select>
        </SettingsRow>
        <SettingsRow label={t('settings.density')}>
          <Segmented
            label={t('settings.density')}
            value={settings?.density ?? 'comoda'}
            onChange={(density) => api.getState().setDensity(density)}
            choices={[
              { value: 'comoda', label: t('settings.density.comoda') },
              { value: 'compacta', label: t('settings.density.compacta') },
            ]}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.appearanceFrame')}>
        <ChromeRow />
        <FollowRow />
      </SettingsGroup>
      <SettingsGroup label={t('settings.windowGroup')} hint={t('settings.windowGroupHint')}>
        <SettingsRow label={t('settings.closeBehavior')} hint={t(isDesktop() ? 'settings.closeBehaviorHint' : 'settings.closeBehaviorDesktop')}>
          <Segmented
            label={t('settings.closeBehavior')}
            value={settings?.closeBehavior ?? 'tray'}
            onChange={(closeBehavior) => set({ closeBehavior })}
            choices={[
              { value: 'quit', label: t('settings.closeBehavior.quit') },
              { value: 'tray', label: t('settings.closeBehavior.tray') },
            ]}
          />
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
