import type { ReactNode } from 'react';
import { CommandPalette } from '../../views/palette/CommandPalette';
import { DeleteDialog } from '../../views/palette/DeleteDialog';
import { useMail } from '../../views/port';
import { AccountSweep } from './AccountSweep';
import { AccountTabs } from './AccountTabs';
import { AppSpine } from './Spine';
import { AccountAlertBar, SyncBand } from './Status';
import { TopBar } from './TopBar';
import { usePageLanguage } from './usePageLanguage';
import { useTray } from './useTray';
import './chrome.css';

/** The main window's frame around the page: spine, top bar, alerts, tabs, overlays. */
export function MailShell({ children }: { children: ReactNode }) {
  useTray();
  usePageLanguage();
  const page = useMail((s) => s.page);
  return (
    <div className="shell">
      <AppSpine />
      <div className="shell__main">
        <TopBar />
        <AccountAlertBar />
        {page === 'mail' && <AccountTabs />}
        <main className="shell__area">
          {children}
          <AccountSweep />
        </main>
      </div>
      <SyncBand />
      <CommandPalette />
      <DeleteDialog />
    </div>
  );
}
