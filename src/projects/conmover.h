#pragma once
// Page 7 of the project form: the operator-form catalogue of the current project in two
// lists, the forms still possible and those chosen (one INDI record each), with add,
// remove, edit and print. Rule for the host: lists are only trusted for the project they
// were built for; the host rebuilds them (Execute) when that project is no longer current.

#include "controls.h"

namespace talvika {

class frmProjekte;

class conmover : public con {
    Q_OBJECT
public:
    // editButton and printButton: the page's "Bearbeiten" and "Drucken", which follow the
    // chosen list's state.
    conmover(frmProjekte* host, cmd* editButton, cmd* printButton, QWidget* parent);

    lst* lstKann;
    lst* lstIst;
    cmd* cmdNew;
    cmd* cmdDelete;

    // Queries the project's form records and builds both lists anew.
    void Execute();
    void AddForm();
    void SetButtons();
    void New();
    void Delete();
    void Edit();
    void Print();

    // The project the lists were last built for (0: none).
    qint64 builtFor() const { return m_builtFor; }
    // Rebuilds the lists when they belong to another project than the current one.
    bool followProject();

private:
    qint64 currentProject() const;
    // Positions INDI on the chosen row's record; false (after rebuilding the lists) when
    // that record is gone or belongs to another project.
    bool positionChosen();

    frmProjekte* m_host;
    cmd* m_edit;
    cmd* m_print;
    qint64 m_builtFor = -1;
};

} // namespace talvika
