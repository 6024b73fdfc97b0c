import { useState } from 'react';
import { accountFormOf } from '../../accounts/forms';
import { emptyAccountForm, isGmailPreset, oauthProviderOfPreset, providerPresets } from '../../accounts/providers';
import { Button } from '../../components/controls';
import type { Account } from '../../model/types';
import { useSettingsApi, useTexts } from '../port';
import { AddressFields, ProviderField } from './AccountIdentityFields';
import { AppPasswordSteps } from './AppPasswordSteps';
import { AuthChoice } from './AuthChoice';
import { Field } from './Field';
import { editPlan, finishPlan } from './formPlans';
import { OAuthConnectPanel } from './OAuthConnectPanel';
import { PasswordField } from './PasswordField';
import { ReceiptChoice } from './ReceiptChoice';
import { secretErrorText } from './secretErrorText';
import { ServerBoxes } from './ServerBoxes';
import { useAccountForm } from './useAccountForm';

/** All of an account on one form: a saved one to change, or a new one. */
export function AccountEditForm(props: { accounts: readonly Account[]; account?: Account; done(account: Account): void }) {
  const api = useSettingsApi();
  const { t } = useTexts();
  const editing = props.account;
  const state = useAccountForm(() => (editing ? accountFormOf(editing) : emptyAccountForm()), !!editing);
  const [saving, setSaving] = useState(false);
  const { form, errors } = state;
  const provider = oauthProviderOfPreset(form.preset);
  const preset = providerPresets.find((p) => p.id === form.preset)!;

  const save = async () => {
    const plan = editing ? editPlan(form, editing, state.outcomes, new Date()) : finishPlan(form, props.accounts, state.outcomes, new Date());
    state.setForm(plan.form);
    state.setErrors(plan.ok ? [] : plan.errors);
    if (!plan.ok) return;
    setSaving(true);
    state.setMessage('');
    try {
      const result = editing
        ? await api.getState().updateAccount(plan.account, plan.secret, plan.previousReference)
        : await api.getState().addAccount(plan.account, plan.secret);
      if (result.ok) props.done(plan.account);
      else state.setMessage(result.error === 'credential' ? t('account.error.credential') : secretErrorText(result.error, t));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="acct-edit" data-account-edit-form>
      <ProviderField state={state} />
      {provider && (
        <div className="acct-field">
          <AuthChoice auth={form.auth} onChange={(auth) => state.patch({ auth })} />
          <p className="acct-note">{t(form.auth === 'oauth' ? 'account.auth.oauthNote' : 'account.auth.passwordNote')}</p>
        </div>
      )}
      {form.auth === 'password' && <p className="acct-note">{t(preset.noteKey)}</p>}
      <ReceiptChoice receipt={form.receipt} onChange={(receipt) => state.patch({ receipt })} />
      <AddressFields state={state} />
      <Field
        name="fromName"
        label={t('account.fromName')}
        hint={t('account.fromNameHint')}
        value={form.fromName}
        onChange={(fromName) => state.patch({ fromName })}
      />
      {form.auth === 'password' && (
        <>
          <PasswordField
            form={form}
            errors={errors}
            hintKey={editing ? 'account.passwordKeep' : 'account.passwordHint'}
            onChange={(password) => state.patch({ password })}
          />
          {isGmailPreset(form.preset) && <AppPasswordSteps />}
        </>
      )}
      {provider && form.auth === 'oauth' && <OAuthConnectPanel form={form} provider={provider} problems={errors} change={state.patch} />}
      <ServerBoxes state={state} typedPassword={!editing} showOutcomes />
      {state.message && (
        <p className="acct-message" role="status">
          {state.message}
        </p>
      )}
      <footer className="acct-foot">
        <p className="acct-note">{t(form.auth === 'oauth' ? 'account.keychainOauth' : 'account.keychain')}</p>
        <Button variant="primary" disabled={saving} onClick={() => void save()} data-account-save>
          {t(editing ? 'common.save' : 'account.save')}
        </Button>
      </footer>
    </div>
  );
}
