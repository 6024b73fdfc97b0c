// The state shared by the wizard and the edit form: the form, whether the preset was chosen
// by hand, the problems, the test outcomes and the one message.
import { useState } from 'react';
import { emailChange, tidyAppPassword } from '../../accounts/forms';
import {
  applyPreset,
  keepAuthorization,
  validateAccountForm,
  type AccountForm,
  type FormError,
  type ProbeOutcome,
  type Protocol,
} from '../../accounts/providers';
import { useSettingsApi, useTexts } from '../port';
import { withOutcome } from './serverFields';

export function useAccountForm(initial: () => AccountForm, chosenByHand: boolean) {
  const api = useSettingsApi();
  const { t } = useTexts();
  const [form, setForm] = useState(initial);
  const [byHand, setByHand] = useState(chosenByHand);
  const [errors, setErrors] = useState<FormError[]>([]);
  const [outcomes, setOutcomes] = useState<ProbeOutcome[]>([]);
  const [testing, setTesting] = useState<Protocol | null>(null);
  const [message, setMessage] = useState('');

  const patch = (change: Partial<AccountForm>) => setForm((f) => ({ ...f, ...keepAuthorization(f, change) }));

  return {
    form,
    setForm,
    errors,
    setErrors,
    outcomes,
    setOutcomes,
    testing,
    setTesting,
    message,
    setMessage,
    patch,
    typeEmail(address: string) {
      setForm((f) => ({ ...f, ...keepAuthorization(f, emailChange(f, address, byHand)) }));
      setOutcomes([]);
    },
    /** A server's fields changed: its last test says nothing of the server now typed. */
    patchServer(protocol: Protocol, change: Partial<AccountForm>) {
      patch(change);
      setOutcomes((list) => list.filter((o) => o.protocol !== protocol));
    },
    pickPreset(id: string) {
      setForm((f) => ({ ...f, ...keepAuthorization(f, applyPreset(f, id)) }));
      setByHand(true);
      setOutcomes([]);
    },
    /** Tests one protocol once the whole form holds up; no answer means nothing can test here. */
    async test(protocol: Protocol, options: { password: boolean }) {
      const tidy = tidyAppPassword(form);
      const problems = validateAccountForm(tidy, options);
      setErrors(problems);
      if (problems.length) return;
      setTesting(protocol);
      setMessage('');
      try {
        const outcome = await api.getState().probeAccount(tidy, protocol);
        if (outcome) setOutcomes((list) => withOutcome(list, outcome));
        else setMessage(t('account.test.unavailable'));
      } finally {
        setTesting(null);
      }
    },
  };
}

export type AccountFormState = ReturnType<typeof useAccountForm>;
