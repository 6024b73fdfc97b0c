// Envelopes: size, paper, ageing, opening and extras, with three samples drawn as set.
import { useMemo } from 'react';
import { Segmented, Switch } from '../../components/controls';
import { previewMessages } from '../../model/envelopePreview';
import type { Settings } from '../../model/types';
import { Envelope } from '../../views/envelope/Envelope';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../port';

const sizes = ['auto', 'sm', 'wide', 'tall', 'lg'] as const;
const papers = ['auto', 'blanco', 'crema', 'kraft', 'canela', 'aviador'] as const;
const strips = ['behind', 'separated', 'hidden'] as const;

const ignoreClick = () => {};

function Preview() {
  const { t } = useTexts();
  const samples = useMemo(() => previewMessages(new Date()), []);
  return (
    <SettingsGroup label={t('settings.envelopePreview')}>
      <div className="settings-envelope-preview" data-envelope-preview aria-hidden="true">
        {samples.map((m) => (
          <div key={m.id} className="settings-envelope-preview__tile">
            <Envelope message={m} open={false} onToggle={ignoreClick} />
          </div>
        ))}
      </div>
    </SettingsGroup>
  );
}

export function EnvelopesSection() {
  const { t } = useTexts();
  const api = useSettingsApi();
  const s = useSettings((st) => st.mailbox?.settings);
  const set = (patch: Partial<Settings>) => api.getState().setSettings(patch);
  const choices = <V extends string>(values: readonly V[], prefix: string) => values.map((value) => ({ value, label: t(`${prefix}.${value}`) }));
  return (
    <>
      <SettingsGroup label={t('settings.envelopesPaper')}>
        <SettingsRow label={t('settings.envelopeSize')} hint={t('settings.envelopeSizeHint')}>
          <Segmented
            label={t('settings.envelopeSize')}
            value={s?.envelopeSize ?? 'auto'}
            onChange={(envelopeSize) => set({ envelopeSize })}
            choices={choices(sizes, 'settings.envelopeSize')}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.envelopePaper')} hint={t('settings.envelopePaperHint')}>
          <Segmented
            label={t('settings.envelopePaper')}
            value={s?.envelopePaper ?? 'auto'}
            onChange={(envelopePaper) => set({ envelopePaper })}
            choices={choices(papers, 'settings.envelopePaper')}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.envelopeAging')} hint={t('settings.envelopeAgingHint')}>
          <div className="settings-inline">
            <Switch checked={!!s?.envelopeAging} label={t('settings.envelopeAging')} onCheckedChange={(envelopeAging) => set({ envelopeAging })} />
            {s?.envelopeAging && (
              <span className="settings-pop-in">
                <Segmented
                  label={t('settings.envelopeAgingDays')}
                  value={String(s.envelopeAgingDays ?? 7)}
                  onChange={(d) => set({ envelopeAgingDays: Number(d) })}
                  choices={['3', '7', '30'].map((d) => ({ value: d, label: t(`settings.envelopeAging.d${d}`) }))}
                />
              </span>
            )}
          </div>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.envelopesOpening')}>
        <SettingsRow label={t('settings.letterMode')} hint={t('settings.letterModeHint')}>
          <Segmented
            label={t('settings.letterMode')}
            value={s?.letterMode ?? 'sheet'}
            onChange={(letterMode) => set({ letterMode })}
            choices={choices(['sheet', 'window'] as const, 'settings.letterMode')}
          />
        </SettingsRow>
        {s?.letterMode === 'window' && (
          <SettingsRow label={t('settings.keepLetterWindowSize')} hint={t('settings.keepLetterWindowSizeHint')}>
            <Segmented
              label={t('settings.keepLetterWindowSize')}
              value={s.keepLetterWindowSize ? 'last' : 'default'}
              onChange={(v) => set({ keepLetterWindowSize: v === 'last' })}
              choices={choices(['last', 'default'] as const, 'settings.keepLetterWindowSize')}
            />
          </SettingsRow>
        )}
        <SettingsRow label={t('settings.openDelay')} hint={t('settings.openDelayHint')}>
          <Segmented
            label={t('settings.openDelay')}
            value={String(s?.openDelay ?? 220)}
            onChange={(v) => set({ openDelay: Number(v) })}
            choices={choices(['0', '220', '420'] as const, 'settings.openDelay')}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.ambientSound')}>
          <Switch checked={!!s?.ambientSound} label={t('settings.ambientSound')} onCheckedChange={(ambientSound) => set({ ambientSound })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup label={t('settings.envelopesExtras')}>
        <SettingsRow label={t('settings.strip')} hint={t('settings.stripHint')}>
          <Segmented
            label={t('settings.strip')}
            value={s?.stripMode ?? 'behind'}
            onChange={(stripMode) => set({ stripMode })}
            choices={choices(strips, 'settings.strip')}
          />
        </SettingsRow>
        <SettingsRow label={t('settings.pileThreads')} hint={t('settings.pileThreadsHint')}>
          <Switch checked={!!s?.pileThreads} label={t('settings.pileThreads')} onCheckedChange={(pileThreads) => set({ pileThreads })} />
        </SettingsRow>
      </SettingsGroup>
      <Preview />
    </>
  );
}
