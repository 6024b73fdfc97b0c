import { useState } from 'react';
import { emptyAccountForm, type ProbeOutcome } from '../../accounts/providers';
import { Button } from '../../components/controls';
import type { Account } from '../../model/types';
import { useSettingsApi, useTexts } from '../port';
import { detectPlan, finishPlan, finishProbes } from './formPlans';
import { secretErrorText } from './secretErrorText';
import { formErrorText } from './serverFields';
import { useAccountForm } from './useAccountForm';
import { WizardDataStep } from './WizardDataStep';
import { WizardFinishStep } from './WizardFinishStep';
import { WizardServersStep } from './WizardServersStep';

const STEPS = 3;
// The fields each step draws with their own problems; the rest are listed under the step.
const stepFields: Record<number, readonly string[]> = {
  1: ['name', 'email', 'fromName', 'password'],
  2: ['imap.host', 'imap.port', 'pop3.host', 'pop3.port', 'smtp.host', 'smtp.port'],
  3: ['password', 'oauth', 'clientId'],
};

/** A new account in three steps: data, servers, permission or password. */
export function AddAccountWizard(props: { accounts: readonly Account[]; done(account: Account): void; cancel(): void }) {
  const api = useSettingsApi();
  const { t } = useTexts();
  const state = useAccountForm(emptyAccountForm, false);
  const [step, setStep] = useState(1);
  const [busy, setBusy] = useState(false);
  const [testing, setTesting] = useState(false);

  const detect = async () => {
    const plan = detectPlan(state.form);
    state.setForm(plan.form);
    state.setErrors(plan.errors);
    if (plan.errors.length) return;
    setBusy(true);
    try {
      const outcomes: ProbeOutcome[] = [];
      for (const protocol of plan.probe) {
        const outcome = await api.getState().probeAccount(plan.form, protocol);
        if (outcome) outcomes.push(outcome);
      }
      state.setOutcomes(outcomes);
      setStep(2);
    } finally {
      setBusy(false);
    }
  };

  const failed = state.outcomes.some((o) => !o.ok);
  const finish = async () => {
    const plan = finishPlan(state.form, props.accounts, state.outcomes, new Date());
    state.setForm(plan.form);
    if (!plan.ok) {
      state.setErrors(plan.errors);
      return;
    }
    state.setErrors([]);
    setBusy(true);
    try {
      let outcomes = state.outcomes;
      // A password account not tested yet is tested now: a failure stays on this step and says
      // what failed; saving it anyway takes a second, deliberate press.
      const untested = finishProbes(plan.form, outcomes);
      if (untested.length) {
        setTesting(true);
        const found: ProbeOutcome[] = [];
        for (const protocol of untested) {
          const outcome = await api.getState().probeAccount(plan.form, protocol);
          if (outcome) found.push(outcome);
        }
        setTesting(false);
        outcomes = [...outcomes, ...found];
        state.setOutcomes(outcomes);
        if (found.some((o) => !o.ok)) return;
      }
      const saved = finishPlan(plan.form, props.accounts, outcomes, new Date());
      if (!saved.ok) return;
      const result = await api.getState().addAccount(saved.account, saved.secret);
      if (result.ok) props.done(saved.account);
      else state.setMessage(secretErrorText(result.error, t));
    } finally {
      setTesting(false);
      setBusy(false);
    }
  };

  const oauthFoot = state.form.auth === 'oauth';
  return (
    <div className="acct-wizard" data-add-account-wizard>
      <p className="acct-wizard__step">
        {t('account.wizard.of', { step, total: STEPS })} ·{' '}
        <strong>{t(step === 3 && failed ? 'account.wizard.failedTitle' : `account.wizard.step${step}`)}</strong>
      </p>
      {step === 1 && <WizardDataStep state={state} />}
      {step === 2 && <WizardServersStep state={state} />}
      {step === 3 && <WizardFinishStep state={state} />}
      {state.errors
        .filter((e) => !stepFields[step].includes(e.field))
        .map((e) => (
          <p key={e.field} className="acct-field__problem" role="alert">
            {formErrorText(e, state.form, t)}
          </p>
        ))}
      {state.message && (
        <p className="acct-message" role="status">
          {state.message}
        </p>
      )}
      <footer className="acct-foot">
        <p className="acct-note">{t(step === 1 ? 'account.wizard.dataFoot' : oauthFoot ? 'account.keychainOauth' : 'account.keychain')}</p>
        <div className="acct-row-buttons">
          {step === 1 ? (
            <>
              <Button variant="ghost" onClick={props.cancel}>
                {t('common.cancel')}
              </Button>
              <Button variant="primary" disabled={busy} onClick={() => void detect()} data-wizard-next>
                {t(busy ? 'account.wizard.detecting' : 'account.wizard.detect')}
              </Button>
            </>
          ) : (
            <>
              <Button variant="ghost" onClick={() => setStep(step - 1)} data-wizard-back>
                {t('account.wizard.back')}
              </Button>
              {step === 2 ? (
                <Button variant="primary" onClick={() => setStep(3)} data-wizard-next>
                  {t('account.wizard.continue')}
                </Button>
              ) : (
                <Button variant="primary" disabled={busy} onClick={() => void finish()} data-wizard-finish>
                  {t(testing ? 'account.wizard.testing' : failed ? 'account.wizard.saveAnyway' : 'account.wizard.finish')}
                </Button>
              )}
            </>
          )}
        </div>
      </footer>
    </div>
  );
}
