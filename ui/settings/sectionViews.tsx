// Which view each settings section shows: the one place where the sections of every
// area are plugged in. A section without a view shows nothing below its header.
import type { ComponentType } from 'react';
import { Bell, Building2, CalendarDays, Database, Inbox, Lock, Mail, Palette, PenLine, Sparkles, SunMoon, Users } from 'lucide-react';
import { WritingSettings } from '../compose/settings/WritingSettings';
import { PgpKeysSection } from '../data/PgpKeysSection';
import { formatDate, useI18n } from '../i18n';
import { showToast } from '../store/port';
import { SettingsGroup, SettingsRow } from './frame/layout';
import { useSettings, useSettingsApi } from './port';
import { OrganizationSection } from '../organise/OrganizationSection';
import { AccountsSection } from './accounts/AccountsSection';
import { AppearanceSection } from './appearance/AppearanceSection';
import { ColorsSection } from './colors/ColorsSection';
import { EnvelopesSection } from './envelopes/EnvelopesSection';
import { PrivacySection } from './privacy/PrivacySection';
import { AttachmentScanGroup } from './privacy/AttachmentScanGroup';
import { DataSection } from './data/DataSection';
import { NotificationsSection } from '../notices/settings/NotificationsSection';
import { InboxSection } from '../notices/settings/InboxSection';
import { CalendarSection } from '../calendar/settings/CalendarSection';
import type { SectionId } from './sectionTable';
import { WelcomeSection } from './welcome/WelcomeSection';
import { UpdatesGroup } from '../updates/UpdatesGroup';
import { InstalledVersion } from '../updates/InstalledVersion';
import './accounts/accounts.css';

// The updates group of the welcome section comes with the updater.
const WelcomeUpdates: ComponentType | undefined = UpdatesGroup;
function PrivacyKeys() {
  const { t, language } = useI18n();
  return (
    <PgpKeysSection
      t={t}
      notify={(title) => showToast({ tone: 'success', title })}
      formatDate={(ms) => formatDate(new Date(ms), language)}
      Group={SettingsGroup}
      Row={SettingsRow}
    />
  );
}

function Calendar() {
  const api = useSettingsApi();
  const settings = useSettings((s) => s.mailbox?.settings);
  if (!settings) return null;
  return <CalendarSection settings={settings} onChange={(patch) => api.getState().setSettings(patch)} />;
}

function Welcome() {
  return <WelcomeSection Updates={WelcomeUpdates} Version={InstalledVersion} />;
}

function Privacy() {
  return (
    <>
      <PrivacySection />
      <AttachmentScanGroup />
      <PrivacyKeys />
    </>
  );
}

export const sectionViews: Readonly<Record<SectionId, ComponentType | undefined>> = {
  welcome: Welcome,
  accounts: AccountsSection,
  appearance: AppearanceSection,
  colors: ColorsSection,
  envelopes: EnvelopesSection,
  notifications: NotificationsSection,
  inbox: InboxSection,
  calendar: Calendar,
  writing: WritingSettings,
  organization: OrganizationSection,
  privacy: Privacy,
  data: DataSection,
};

export const sectionIcons: Readonly<Record<SectionId, ComponentType<{ size?: number }>>> = {
  welcome: Sparkles,
  accounts: Users,
  appearance: SunMoon,
  colors: Palette,
  envelopes: Mail,
  notifications: Bell,
  inbox: Inbox,
  calendar: CalendarDays,
  writing: PenLine,
  organization: Building2,
  privacy: Lock,
  data: Database,
};
