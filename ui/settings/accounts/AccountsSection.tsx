import { Plus, BookOpen } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../../components/controls';
import type { Account } from '../../model/types';
import { showToast } from '../../store/port';
import { useSettings, useSettingsApi, useTexts } from '../port';
import { isDesktop } from '../../bridge/bridge';
import { ImportMailGroup } from '../data/ImportMailGroup';
import { AccountDialog } from './AccountDialog';
import { AccountEditForm } from './AccountEditForm';
import { AccountGuide } from './AccountGuide';
import { AccountRemoveDialog } from './AccountRemoveDialog';
import { AccountRow, type AccountRowActions } from './AccountRow';
import { AddAccountWizard } from './AddAccountWizard';
import { takeAddRequest } from './addRequest';
import { recheckToast } from './recheck';
import './accounts.css';

type Open = { kind: 'none' } | { kind: 'add' } | { kind: 'guide' } | { kind: 'edit'; account: Account } | { kind: 'remove'; account: Account };
const NO_ACCOUNTS: Account[] = [];

/** The mailboxes Pelmora reads: the list, and the dialogs that add, change, test and remove them. */
export function AccountsSection() {
  const api = useSettingsApi();
  const { t } = useTexts();
  const accounts = useSettings((s) => s.mailbox?.accounts ?? NO_ACCOUNTS);
  const activeId = useSettings((s) => s.accountId);
  const request = useSettings((s) => s.addAccountRequest);
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  const [checking, setChecking] = useState<string | null>(null);
  const close = () => setOpen({ kind: 'none' });

  useEffect(() => {
    if (takeAddRequest(api, request)) setOpen({ kind: 'add' });
  }, [api, request]);

  const actions: AccountRowActions = {
    use: (account) => api.getState().setAccount(account.id),
    edit: (account) => setOpen({ kind: 'edit', account }),
    remove: (account) => setOpen({ kind: 'remove', account }),
    recheck: async (account) => {
      setChecking(account.id);
      try {
        showToast(recheckToast(await api.getState().checkAccount(account.id), account, t));
      } finally {
        setChecking(null);
      }
    },
  };

  return (
    <section className="acct-section" data-settings-section="accounts">
      <header className="acct-section__head">
        <div>
          <h2>{t('settings.accountsGroup')}</h2>
          <p className="acct-note">{t('settings.accountsHint')}</p>
        </div>
        <div className="acct-row-buttons">
          <Button variant="ghost" onClick={() => setOpen({ kind: 'guide' })}>
            <BookOpen size={15} /> {t('settings.accountGuide')}
          </Button>
          <Button variant="primary" onClick={() => setOpen({ kind: 'add' })} data-account-add>
            <Plus size={15} /> {t('account.add')}
          </Button>
        </div>
      </header>
      {accounts.length === 0 ? (
        <p className="acct-empty" data-accounts-none>
          {t('settings.accountsNone')}
        </p>
      ) : (
        <ul className="acct-list">
          {accounts.map((account) => (
            <AccountRow key={account.id} account={account} active={account.id === activeId} checking={checking === account.id} actions={actions} />
          ))}
        </ul>
      )}
      <ImportMailGroup desktop={isDesktop()} />

      <AccountDialog open={open.kind === 'add'} title={t('account.add')} description={t('account.addHint')} onClose={close} wide>
        <AddAccountWizard
          accounts={accounts}
          cancel={close}
          done={() => {
            close();
            showToast({ tone: 'success', title: t('account.added') });
            // the first mailbox was added from the empty mail page: its letters are what the user came for
            if (api.getState().mailbox?.accounts.length === 1) api.getState().setPage('mail');
          }}
        />
      </AccountDialog>
      <AccountDialog open={open.kind === 'guide'} title={t('settings.accountGuide')} description={t('settings.accountGuideHint')} onClose={close}>
        <AccountGuide onAdd={() => setOpen({ kind: 'add' })} />
      </AccountDialog>
      {open.kind === 'edit' && (
        <AccountDialog open title={`${t('account.edit')} · ${open.account.name}`} description={t('account.editHint')} onClose={close} wide>
          <AccountEditForm
            accounts={accounts}
            account={open.account}
            done={() => {
              close();
              showToast({ tone: 'success', title: t('account.edited') });
            }}
          />
        </AccountDialog>
      )}
      {open.kind === 'remove' && (
        <AccountDialog open title={`${t('account.remove')} · ${open.account.name}`} onClose={close}>
          <AccountRemoveDialog account={open.account} done={close} />
        </AccountDialog>
      )}
    </section>
  );
}
