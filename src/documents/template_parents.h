#pragma once

// Where an inherited template's parent comes from when templates are kept
// in the database: the parent is named by the file the designer opened
// ("C:\Plantillas\Base.fr3"), and there is no folder beside the child.

#include "documents/run_context.h"
#include "report/template/template_inherit.h"

namespace documents {

// Finds a parent by the named file's name without its extension, letter
// case ignored: first a row of SistemaCFGDocumentos of document type
// `TipoDoc`, then of any type (the lowest type first); then the file in the
// folder of the INI key "plantillas" (RunState::TemplatesFolder) when there
// is one. Logs one line naming the row or the file it used. A parent found
// nowhere is nullopt, and the template is refused naming it. Database
// errors reach the caller.
report::ParentTemplates ParentTemplatesFor(const RunContext& run, int TipoDoc);

}  // namespace documents
