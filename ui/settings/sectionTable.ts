// The settings sections in order, each with its group and the summary its button
// shows; rebuilt from the state on every render.
import { countedKey } from '../i18n/lookup';
import type { Mailbox } from '../model/types';
import { paletteChangeCount } from '../theme/paletteEdit';

export const PAGE_VERSION = '1.1.22';

export const sectionIds = [
  'welcome',
  'accounts',
  'appearance',
  'colors',
  'envelopes',
  'notifications',
  'inbox',
  'calendar',
  'writing',
  'organization',
  'privacy',
  'data',
] as const;
export type SectionId = (typeof sectionIds)[number];
export type SectionGroup = 'desk' | 'mail' | 'app';

export interface SettingsSection {
  id: SectionId;
  group: SectionGroup;
  label: string;
  hint: string;
  summary: string;
}

export interface SummaryInput {
  mailbox: Mailbox | null;
  accountId: string;
  /** The theme the theme holder shows. */
  theme: 'light' | 'dark';
  pinSet: boolean;
  /** The calendar country's name in the interface language, or null. */
  countryName?: (code: string) => string | null;
}

type Translate = (key: string, values?: Record<string, string | number>) => string;

const groupOf: Record<SectionId, SectionGroup> = {
  welcome: 'desk',
  accounts: 'desk',
  appearance: 'desk',
  colors: 'desk',
  envelopes: 'desk',
  notifications: 'desk',
  inbox: 'mail',
  calendar: 'mail',
  writing: 'mail',
  organization: 'mail',
  privacy: 'app',
  data: 'app',
};

function counted(t: Translate, base: string, n: number): string {
  return n === 1 ? t(`${base}One`, { n }) : t(`${base}Many`, { n });
}

function summaryOf(id: SectionId, input: SummaryInput, t: Translate): string {
  const m = input.mailbox;
  const s = (m?.settings ?? {}) as Partial<Mailbox['settings']>;
  switch (id) {
    case 'welcome':
      return `v${PAGE_VERSION}`;
    case 'accounts': {
      const accounts = m?.accounts ?? [];
      const chosen = accounts.find((a) => a.id === input.accountId);
      return `${counted(t, 'settings.summary.mailbox', accounts.length)} · ${chosen ? chosen.name : t('accounts.all')}`;
    }
    case 'appearance':
      return [
        t(input.theme === 'light' ? 'settings.theme.light' : 'settings.theme.dark'),
        t(s.contrast === 'alto' ? 'settings.contrast.alto' : 'settings.contrast.normal'),
        s.language === 'en' ? 'English' : 'Español',
      ].join(' · ');
    case 'colors': {
      const n = paletteChangeCount(s.palette);
      return n ? t(countedKey('settings.colorsCount', n), { n }) : t('settings.colorsNone');
    }
    case 'envelopes':
      if (s.envelopeAging) return `${t('settings.summary.aged')} · ${t(`settings.envelopeAging.d${s.envelopeAgingDays ?? 7}`)}`;
      return [
        t(`settings.envelopeSize.${s.envelopeSize ?? 'auto'}`),
        ...((s.envelopePaper ?? 'auto') === 'auto' ? [] : [t(`settings.envelopePaper.${s.envelopePaper}`)]),
      ].join(' · ');
    case 'notifications':
      return `${t(`settings.notifyStyle.${s.notifyStyle ?? 'system'}`)} · ${t(s.notifyArrivals ? 'settings.summary.notifyOn' : 'settings.summary.notifyOff')}`;
    case 'inbox': {
      const days = s.trashAutoPurgeDays ?? 0;
      return `${t('settings.trash')} · ${days ? t(`settings.trashAutoPurge.d${days}`) : t('settings.trashAutoPurge.never')}`;
    }
    case 'calendar': {
      const country = s.calendarCountry ? (input.countryName?.(s.calendarCountry) ?? s.calendarCountry) : null;
      return `${t(`settings.calendarSkin.${s.calendarStyle ?? 'clasico'}`)} · ${country ?? t('settings.calendarCountry.none')}`;
    }
    case 'writing':
      return `${counted(t, 'settings.summary.signature', m?.signatures?.length ?? 0)} · ${counted(t, 'settings.summary.template', m?.templates?.length ?? 0)}`;
    case 'organization':
      return t('settings.summary.organization');
    case 'privacy':
      return t(input.pinSet ? 'settings.summary.lockOn' : 'settings.summary.lockOff');
    case 'data':
      return t('settings.summary.data');
  }
}

export function settingsSections(input: SummaryInput, t: Translate): SettingsSection[] {
  return sectionIds.map((id) => ({
    id,
    group: groupOf[id],
    label: t(`settings.${id}`),
    hint: t(`settings.${id}Hint`),
    summary: summaryOf(id, input, t),
  }));
}

/** The open section: the one named, else the first. */
export function openSection<T extends { id: string }>(sections: readonly T[], id: string): T {
  return sections.find((s) => s.id === id) ?? sections[0];
}
